#include "entry/run_app_seam.h"

#include "entry/html_file_stand_in.h"
#include "platform/environment.h"
#include "shell/run_app.h"

namespace quelto {

// Until the Chromium web view is built, a real run writes the document's page to an HTML file; the
// fake platform, whose web view journals, runs the application.
AppResult call_run_app(const RunRequest& request) {
  if (platform::platform_kind() == platform::PlatformKind::fake) return run_app(request);
  return run_app_html_file_stand_in(request);
}

}  // namespace quelto
