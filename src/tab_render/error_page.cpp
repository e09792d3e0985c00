/*
 * Builds a whole HTML page as one string around two escaped texts.
 */
#include "tab_render/error_page.h"

#include "i18n/i18n.h"
#include "pages/script_text.h"

namespace quelto {

std::string render_error_page(std::string_view error_text) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html><head><meta charset=\"UTF-8\"></head>\n"
      "<body style=\"color:red; padding:40px;\">\n"
      "  <h1>";
  page += html_text_escape(tr_plain("render.error"));
  // The `<pre>` keeps line feeds: a read failure puts its reason on a second line.
  page += "</h1>\n  <pre>";
  page += html_text_escape(error_text);
  page += "</pre>\n</body></html>";
  return page;
}

}  // namespace quelto
