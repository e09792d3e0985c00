/*
 * Looks for the browser runtime and, when there is none, asks the user whether to open its
 * download page.
 */
#include "webview_runtime/runtime_check.h"

#include "i18n/i18n.h"
#include "platform/browser_runtime.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "services/service_urls.h"

namespace quelto {

bool check_webview2_runtime() {
  if (platform::find_browser_runtime()) return true;
  const platform::MessageBoxAnswer answer = platform::message_box({.text = tr_plain("native.webview2MissingMsg"),
                                                                   .caption = tr_plain("native.webview2MissingTitle"),
                                                                   .buttons = platform::MessageBoxButtons::yes_no,
                                                                   .icon = platform::MessageBoxIcon::warning});
  // The result of opening the page is dropped: even after "yes" the runtime is still absent for
  // this run, so the answer stays false.
  if (answer == platform::MessageBoxAnswer::yes) (void)platform::shell_open(webview_runtime_download_url());
  return false;
}

}  // namespace quelto
