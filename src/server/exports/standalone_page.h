#pragma once
// An exported document as one page that opens from disk without the local server: the user's
// settings and the UI texts baked in, the reading scripts of the preview page, the engines the
// document needs linked from the maker's website, and a footer naming the program.
#include <string>
#include <string_view>

namespace quelto {

struct StandalonePageParts {
  std::string_view settings_json;  // export_settings_json
  std::string_view globals;        // export_globals
};

// The page around `body` (the rendered document with its images inlined). Its scripts carry a fresh
// nonce that its Content-Security-Policy names, so scripts in the document's own HTML do not run when
// the file is opened, as they do not in the program.
std::string standalone_page(std::string_view body, const StandalonePageParts& parts);

}  // namespace quelto
