#pragma once
// The catalogue of front-end engines: their ids, the files each keeps in the
// cache and the mirror addresses of every file, in the order they are tried.
// Mirror hosts are settings (services/).
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// The six engines, in the order they are listed everywhere.
inline constexpr std::array<std::string_view, 6> kEngineIds = {"highlight", "pele",    "mermaid",
                                                               "katex",     "markmap", "visimer"};

// Ids the dismissal list accepts: the engines and the diagram prompt.
bool is_dismissable_engine_id(std::string_view id);

// One file of an engine: its name in the cache and its addresses, in order.
struct EngineFileEntry {
  std::string_view name;
  std::vector<std::string> urls;
};

std::vector<EngineFileEntry> highlight_files();
std::vector<EngineFileEntry> markmap_files();
std::vector<EngineFileEntry> visimer_files();
std::vector<std::string> pele_urls();
std::vector<std::string> mermaid_urls();

// KaTeX keeps two bases (mirror C first, then A): a core file is base + "/" +
// name, a font base + "/fonts/" + name.
std::vector<std::string> katex_bases();
inline constexpr std::array<std::string_view, 2> kKatexCoreFiles = {"katex.min.js", "katex.min.css"};
// Their order gives their file numbers: position + 3.
inline constexpr std::array<std::string_view, 20> kKatexFonts = {
    "KaTeX_AMS-Regular.woff2",      "KaTeX_Caligraphic-Bold.woff2",  "KaTeX_Caligraphic-Regular.woff2",
    "KaTeX_Fraktur-Bold.woff2",     "KaTeX_Fraktur-Regular.woff2",   "KaTeX_Main-Bold.woff2",
    "KaTeX_Main-BoldItalic.woff2",  "KaTeX_Main-Italic.woff2",       "KaTeX_Main-Regular.woff2",
    "KaTeX_Math-BoldItalic.woff2",  "KaTeX_Math-Italic.woff2",       "KaTeX_SansSerif-Bold.woff2",
    "KaTeX_SansSerif-Italic.woff2", "KaTeX_SansSerif-Regular.woff2", "KaTeX_Script-Regular.woff2",
    "KaTeX_Size1-Regular.woff2",    "KaTeX_Size2-Regular.woff2",     "KaTeX_Size3-Regular.woff2",
    "KaTeX_Size4-Regular.woff2",    "KaTeX_Typewriter-Regular.woff2"};

inline constexpr std::array<std::string_view, 3> kMarkmapFiles = {"d3.min.js", "markmap-view.min.js",
                                                                  "markmap-lib.min.js"};
inline constexpr std::array<std::string_view, 2> kVisimerFiles = {"core.js", "dom.js"};

// The KaTeX fonts folder inside the KaTeX cache folder.
std::filesystem::path katex_fonts_dir();

}  // namespace quelto
