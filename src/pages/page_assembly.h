#pragma once
// A rendered document becomes the page of a tab: settings, UI strings, theme handling and the main
// stylesheet in the head, the page scripts at the end of the body, chosen by the kind of page and,
// for the front-end engines, by what the document contains.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/page_splice.h"
#include "pages/script_nonce.h"

namespace quelto {

struct PageOptions {
  bool live_reload = true;       // the page lives in a tab and follows its page events
  bool not_edit_preview = true;  // false only for the split editor's preview frame
  std::string_view ui_settings = "{}";  // JSON object text for window.__mdUiSettings
  bool lazy = true;  // engines only as the content needs them; editing bundles on demand
  std::optional<std::uint32_t> features;  // the document's `content_features` when known; else searched
};

// What page assembly inserts into a document of that shape; callers that add text of their own
// append it here before splicing, so that the document is copied once. A tab's page (lazy, following
// its events) loads what every page shares from the shared assets (shared_assets.h); any other
// carries it inline.
PageInserts page_inserts(std::string_view html, const PageShape& shape, const PageOptions& options);

// The eager page written to the file named by "MD_HTML_OUTPUT": every script inlined, no live
// reload, empty settings. Stamp it with a fresh nonce before writing it.
inline constexpr PageOptions kOutputFilePage{
    .live_reload = false, .not_edit_preview = true, .ui_settings = "{}", .lazy = false};

// The complete page; never fails.
NoncedPage assemble_page(std::string_view html, const PageOptions& options);

}  // namespace quelto
