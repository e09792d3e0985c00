#pragma once
// What every tab page shares, its style sheet and its scripts, comes from the program's own addresses
// named by a digest of the text: the browser keeps each once, with its compiled code, for every page
// and every start, and a page itself carries only its values and its document. The eager page of a
// file keeps everything inline.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quelto {

enum class SharedAsset : std::uint8_t {
  main_style,       // the main stylesheet
  strings,          // the language's string table and code
  head_scripts,     // the head's scripts after the values
  chrome_skeleton,  // right after the body's start tag
  later_body,       // where a large body's later part belongs
  windowed_body,    // there instead, for a body the page holds only near the screen
  tab_first,        // the tab page's end: the live-reload script and the list before the engine loaders
  tab_last,         // and after them
  preview_first,    // the same for the split editor's preview frame
  preview_last,
  mermaid_loader,
  katex_loader,
  highlight_loader,
};

// Where pages load the assets from: this folder and the asset's file name.
inline constexpr std::string_view kSharedAssetFolder = "/_page/";

struct SharedAssetFile {
  std::string text;
  std::string_view content_type;
  std::string digest;  // of the text, as the address names it
};

// The file of that name as the current language has it; null for any other name.
std::shared_ptr<const SharedAssetFile> shared_asset_file(std::string_view name);

// The element that loads the asset into a page: a script of ours (with the nonce slot) or the style
// sheet's link, its address naming the digest of the current text.
std::string shared_asset_element(SharedAsset asset);

}  // namespace quelto
