#include "server/index/page_settings.h"

#include "config/ui_settings.h"
#include "i18n/i18n.h"

namespace quelto {

// Until the configuration record can be read, pages get the defaults: no theme, the default ui
// record, no fonts and no update to offer.
PageSettings read_page_settings() {
  PageSettings settings;
  settings.ui_settings_json = ui_settings_to_value(UiSettings{}).dump();
  return settings;
}

std::string page_title(const std::filesystem::path& md_file, const PageSettings&) {
  if (md_file.empty()) return tr_plain("tabs.newTab") + " - quelto";
  return md_file.string() + " - quelto";
}

}  // namespace quelto
