#pragma once
// Which page scripts a page carries, in page order, by the kind of page: the same lists whether a
// page carries the scripts inline (the eager page of a file) or loads them from the shared assets.
#include <cstdint>
#include <vector>

#include "pages/page_assembly.h"
#include "pages/page_scripts.h"

namespace quelto {

// The head's scripts after the settings and language values.
inline constexpr PageScript kHeadScripts[] = {PageScript::storage_seed, PageScript::shortcut_seed,
                                              PageScript::shortcut_preset, PageScript::i18n, PageScript::theme,
                                              PageScript::color_scheme, PageScript::corner_style};

// The script list at a page's end around the engine loaders, the common UI script first.
struct TailScripts {
  std::vector<PageScript> before_engines;
  std::vector<PageScript> after_engines;
};
TailScripts tail_scripts(const PageOptions& options);

// The engine loaders of the content's features (`content_features`), in order.
std::vector<PageScript> engine_loaders(std::uint32_t features);

}  // namespace quelto
