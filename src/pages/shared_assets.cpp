/*
 * Builds the style sheet and scripts that pages share, and the elements that load them.
 * shared_asset_element writes an address from the asset's file name and the digest of its text;
 * shared_asset_file looks a file up by such a name. Both go through file_for, which builds a text
 * with asset_text on first use and keeps it for the life of the process. A change of language
 * selects other entries, and so other digests where the text differs.
 */
#include "pages/shared_assets.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "crypto/sha256.h"
#include "i18n/i18n.h"
#include "pages/page_script_lists.h"
#include "pages/script_nonce.h"
#include "pages/script_text.h"
#include "renderer/main_style.h"

namespace quelto {

namespace {

using enum SharedAsset;

constexpr std::string_view kScriptType = "application/javascript; charset=utf-8";

struct AssetSpec {
  SharedAsset asset;
  std::string_view file;
};

// A new asset needs a row here and a case in asset_text: without the row, file_of gives an empty
// name and shared_asset_file cannot find the asset.
constexpr AssetSpec kAssets[] = {
    {main_style, "main.css"},           {strings, "strings.js"},           {head_scripts, "head.js"},
    {chrome_skeleton, "chrome-skeleton.js"}, {later_body, "later-body.js"}, {windowed_body, "windowed-body.js"}, {tab_first, "tab-first.js"},
    {tab_last, "tab-last.js"},          {preview_first, "preview-first.js"}, {preview_last, "preview-last.js"},
    {mermaid_loader, "mermaid-loader.js"}, {katex_loader, "katex-loader.js"}, {highlight_loader, "highlight-loader.js"},
};

std::string_view file_of(SharedAsset asset) {
  for (const AssetSpec& spec : kAssets)
    if (spec.asset == asset) return spec.file;
  return {};
}

// Scripts in one file, each run as it would be alone: one that fails stops none of the others.
std::string joined(const std::vector<PageScript>& scripts) {
  std::string text;
  for (const PageScript script : scripts) {
    const std::string part = page_script_text(script);
    if (part.empty()) continue;
    text += "try {\r\n";
    text += part;
    // The error is thrown again from a timer, outside this file's run, so that the browser still
    // reports it while the next script goes on.
    text += "\r\n} catch (e) { setTimeout(function () { throw e; }); }\r\n";
  }
  return text;
}

// joined keeps the list order, so the first half runs the event stream and live reload ahead of
// the before_engines list; the second half is after_engines alone.
std::string tail_text(bool edit_preview, bool first) {
  const TailScripts lists = tail_scripts({.not_edit_preview = !edit_preview, .lazy = true});
  if (!first) return joined(lists.after_engines);
  std::vector<PageScript> scripts{PageScript::event_stream, PageScript::live_reload};
  scripts.insert(scripts.end(), lists.before_engines.begin(), lists.before_engines.end());
  return joined(scripts);
}

std::string asset_text(SharedAsset asset) {
  switch (asset) {
    case main_style:
      return std::string(main_stylesheet());
    case strings: {
      const std::string_view lang = current_lang_code();
      return fmt::format("window.__i18n={};window.__lang=\"{}\";document.documentElement.lang=\"{}\";",
                         json_for_script(i18n_dump_json()), lang, lang);
    }
    case head_scripts:
      return joined({std::begin(kHeadScripts), std::end(kHeadScripts)});
    case chrome_skeleton:
      return page_script_text(PageScript::chrome_skeleton);
    case later_body:
      return page_script_text(PageScript::later_body);
    case windowed_body:
      return page_script_text(PageScript::windowed_body);
    case tab_first:
      return tail_text(false, true);
    case tab_last:
      return tail_text(false, false);
    case preview_first:
      return tail_text(true, true);
    case preview_last:
      return tail_text(true, false);
    case mermaid_loader:
      return page_script_text(PageScript::mermaid_loader);
    case katex_loader:
      return page_script_text(PageScript::katex_loader);
    case highlight_loader:
      return page_script_text(PageScript::highlight_loader);
  }
  return {};
}

// Each asset's file once per language: a few texts follow the language, and it rarely changes.
std::shared_ptr<const SharedAssetFile> file_for(SharedAsset asset) {
  static std::mutex mutex;
  static std::map<std::pair<SharedAsset, std::string>, std::shared_ptr<const SharedAssetFile>> files;
  auto key = std::pair{asset, std::string(current_lang_code())};
  std::lock_guard lock(mutex);
  // A new key starts as a null entry and is filled under the lock, so threads asking at once build
  // a text only once.
  auto& file = files[key];
  if (!file) {
    std::string text = asset_text(asset);
    // Taken before the text is moved away below. Twenty hexadecimal digits keep 80 bits of the
    // hash.
    std::string digest = sha256_hex(text).substr(0, 20);
    file = std::make_shared<const SharedAssetFile>(SharedAssetFile{
        .text = std::move(text),
        .content_type = asset == main_style ? "text/css; charset=utf-8" : kScriptType,
        .digest = std::move(digest)});
  }
  return file;
}

}  // namespace

std::shared_ptr<const SharedAssetFile> shared_asset_file(std::string_view name) {
  for (const AssetSpec& spec : kAssets)
    if (spec.file == name) return file_for(spec.asset);
  return nullptr;
}

std::string shared_asset_element(SharedAsset asset) {
  const std::string address = fmt::format("{}{}?v={}", kSharedAssetFolder, file_of(asset), file_for(asset)->digest);
  if (asset == main_style) return fmt::format("\r\n<link rel=\"stylesheet\" href=\"{}\">\r\n", address);
  const std::string_view open = script_open_tag();  // "<script nonce=\"...\">"
  // The open tag's last character, its closing bracket, is dropped so that src can follow the
  // nonce in the same tag.
  return fmt::format("\r\n{} src=\"{}\"></script>\r\n", open.substr(0, open.size() - 1), address);
}

}  // namespace quelto
