#pragma once
// What the pages of a tab read of the configuration, from one fresh read per request.
#include <optional>
#include <string>

#include "server/index/document_page.h"

namespace quelto {

struct PageSettings {
  std::string theme;
  std::string ui_settings_json;  // the ui record, with "theme" added when one is set
  std::optional<std::string> title_format;
  std::string md_font;
  std::string md_code_font;
  UpdateOffer update;  // empty unless a newer version may be offered
};

PageSettings read_page_settings();

}  // namespace quelto
