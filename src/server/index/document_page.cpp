#include "server/index/document_page.h"

#include <fmt/format.h>

#include "pages/block_map.h"
#include "pages/later_body.h"
#include "pages/page_scripts.h"
#include "pages/script_text.h"
#include "pages/shared_assets.h"
#include "server/page_helpers.h"

namespace quelto {

namespace {

std::string_view js_bool(bool value) { return value ? "true" : "false"; }

// The stamp as the document's text is read with one, or null.
std::string source_stamp(const std::optional<FileStamp>& stamp) {
  return stamp ? fmt::format("{{mtime:{},size:{}}}", stamp->mtime_ms, stamp->size) : "null";
}

std::string tab_globals(const TabPageValues& v) {
  return fmt::format(
      "window.__mdTitle='{}';window.__mdMaximized={};window.__mdAlwaysOnTop={};window.__mdIsMac=false;"
      "window.__mdIsLinux=false;window.__mdDocPath='{}';window.__mdFolderMode={};window.__mdLiveCapable=true;"
      "window.__mdAutoLiveEdit={};window.__mdTabsMode={};window.__mdDesktopFrame={};window.__mdSourceStamp={};"
      "try{{history.scrollRestoration='manual'}}catch(e){{}};"
      // The window is named after the page: the window title from the start, never the page's address.
      "document.title=window.__mdTitle;",
      js_string_escape(v.title), js_bool(v.maximized), js_bool(v.always_on_top), js_string_escape(v.doc_path),
      js_bool(v.folder_mode), v.auto_live_edit, js_bool(v.tabs_mode), js_bool(v.desktop_frame),
      source_stamp(v.source));
}

std::string tab_block(const TabPageValues& v) {
  return fmt::format("{}{}window.__mdExts={};</script>{}<style id=\"__md_custom_css\">{}</style>", script_open_tag(),
                     tab_globals(v), json_for_script(v.ext_list_json), tab_boot_script(v.token, v.tab_id),
                     style_element_text(v.custom_css));
}

std::string bottom_block(const TabPageValues& v) {
  return fmt::format(
      "{}window.__mdIsDefaultHandler={};window.__mdExePath='{}';window.__mdUpdateVersion='{}';"
      "window.__mdUpdateUrl='{}';window.__mdSetupUrl='{}';window.__mdUpdateSha256='{}';window.__mdUpdateInstalls={};"
      "window.__mdChangelogUrl='{}';window.__mdIsWindows=true;window.__mdIsIntl=false;</script>",
      script_open_tag(), js_bool(v.is_default_handler), js_string_escape(v.exe_path),
      js_string_escape(v.update.version), js_string_escape(v.update.url), js_string_escape(v.update.setup_url),
      js_string_escape(v.update.sha256), js_bool(v.update.installs_here), js_string_escape(v.changelog_url));
}

std::string new_tab_block(std::string_view folder) {
  return fmt::format("{}window.__mdNewTabHost=true;window.__mdNewTabDir='{}';{}</script>", script_open_tag(),
                     js_string_escape(folder), page_script(PageScript::newtab_host));
}

std::string fonts_block(const TabPageValues& v) {
  if (v.md_font.empty() && v.md_code_font.empty()) return {};
  std::string block = "<style>:root{";
  if (!v.md_font.empty()) block += fmt::format("--md-font:\"{}\",sans-serif;", css_string_escape(v.md_font));
  if (!v.md_code_font.empty()) {
    block += fmt::format("--md-code-font:\"{}\",monospace;", css_string_escape(v.md_code_font));
  }
  block += "}</style>";
  return block;
}

// Stands where the body's later part is left out: the end of the first piece when the part began
// inside it, the generation of the text, then the script that takes the part in where it stands.
// A windowed body names the generation under its own global and gets its own script.
std::string later_body_block(const LaterBody& later, std::uint64_t generation, bool windowed) {
  std::string block = later.first_rest ? "\n</div>\n" : "";
  append_value_script(block, {windowed ? "window.__mdWindowedBody=" : "window.__mdLaterBody=",
                              std::to_string(generation), ";"});
  return block + shared_asset_element(windowed ? SharedAsset::windowed_body : SharedAsset::later_body);
}

}  // namespace

std::optional<std::filesystem::path> document_folder(const std::filesystem::path& md_file) {
  if (!md_file.has_parent_path()) return std::nullopt;
  return md_file.parent_path();
}

DocumentPage document_page(std::shared_ptr<const std::string> html, const PageOptions& options,
                           const TabPageValues& values) {
  PageShape shape = page_shape(*html);
  PageInserts inserts = page_inserts(*html, shape, options);
  // The split editor's preview frame too: laid out whole at once, a large body held the page's thread
  // for seconds.
  if (const auto later = later_body(*html, shape); later && options.lazy) {
    shape.later_body = later->begin;
    // The split editor's preview frame follows its editor's lines through the whole body.
    const bool windowed = options.not_edit_preview && (values.from_head || *shape.body_close - later->begin >= kWindowedBodyBytes);
    inserts.later_body = later_body_block(*later, values.generation, windowed);
  }
  inserts.head_end += tab_block(values);
  inserts.head_end += fonts_block(values);
  inserts.body_end += bottom_block(values);
  if (values.new_tab_dir) inserts.body_end += new_tab_block(*values.new_tab_dir);
  return DocumentPage{std::move(html), shape, std::move(inserts)};
}

}  // namespace quelto
