#pragma once
// The page of a rendered tab: the assembled document with the tab's globals, extension list, boot
// script and custom style sheet in the head, the shell's globals at the end of the body and, for a
// placeholder tab, the new-tab host. Built from values read beforehand; does no I/O.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pages/page_assembly.h"
#include "pages/script_nonce.h"
#include "util/file_stamp.h"

namespace quelto {

// A newer version the user may install; all empty when there is none to offer.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string setup_url;
  std::string sha256;
  bool installs_here = true;  // the offered installer can run on this system
};

struct TabPageValues {
  std::string token;
  std::uint64_t tab_id = 0;
  std::string title;
  std::string doc_path;
  bool folder_mode = false;
  bool maximized = false;
  bool always_on_top = false;
  bool tabs_mode = false;
  bool desktop_frame = false;  // a window manager frames the window
  std::uint32_t auto_live_edit = 0;
  std::string ext_list_json;  // JSON array text, not yet escaped for a script
  std::string custom_css;
  bool is_default_handler = false;
  std::string exe_path;
  UpdateOffer update;
  std::string changelog_url;
  std::optional<std::string> new_tab_dir;  // set for a placeholder tab: the folder offered for new files
  std::string md_font;
  std::string md_code_font;
  std::uint64_t generation = 0;  // of the tab's rendered text: the page asks for its later part by it
  std::optional<FileStamp> source;  // of the file the text was rendered from (PageVersion::source)
  bool from_head = false;  // the text is the head of a large document still rendering
};

// A page kept in pieces: a large document is sent as it stands, with our text around it, never
// joined into one string.
struct DocumentPage {
  std::shared_ptr<const std::string> html;  // the tab's rendered document, image sources already rewritten
  PageShape shape;      // of `html`
  PageInserts inserts;  // our text; its scripts still carry nonce slots
};

// The folder a document's relative image sources are resolved in.
std::optional<std::filesystem::path> document_folder(const std::filesystem::path& md_file);

DocumentPage document_page(std::shared_ptr<const std::string> html, const PageOptions& options,
                           const TabPageValues& values);

}  // namespace quelto
