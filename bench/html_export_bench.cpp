// The standalone HTML export of a rendered 1 MB document that shows 20 local images of 50 KB each:
// inlining, settings, page assembly (the Save As dialog and the file write excluded).
//
//   build/bench/html_export_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "renderer/render_pipeline.h"
#include "server/exports/html_export.h"

namespace {

using namespace quelto;
namespace fs = std::filesystem;

constexpr std::size_t kDocumentBytes = 1024 * 1024;
constexpr int kImages = 20;
constexpr std::size_t kImageBytes = 50 * 1024;

struct Fixture {
  fs::path document;
  std::string html;
};

// Built on the first call and kept, so writing the images and rendering the Markdown happen once.
// Asking for the temporary folders first also redirects the user folders before the renderer runs.
const Fixture& fixture() {
  static const Fixture made = [] {
    const fs::path docs = bench::temporary_user_folders() / "docs";
    fs::create_directories(docs / "img");
    std::string pixels(kImageBytes, '\0');
    // Repeatable filler instead of real image data: the bytes run 0, 131, 11 and so on, and repeat
    // after 251.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 131 % 251);
    for (int i = 0; i < kImages; ++i) std::ofstream(docs / "img" / fmt::format("p{}.png", i), std::ios::binary) << pixels;
    std::string markdown;
    for (int section = 0; markdown.size() < kDocumentBytes; ++section) {
      markdown += fmt::format(
          "## Section {0}\n\nA paragraph with **bold**, `code` and a [link](https://example.com/{0}).\n\n"
          "| a | b |\n| - | - |\n| {0} | x |\n\n```\nplain code {0}\n```\n\n",
          section);
      // Sections 0, 40, 80 up to 760 show p0.png to p19.png; at section 800 the quotient is 20 and
      // no more are added.
      if (section % 40 == 0 && section / 40 < kImages) markdown += fmt::format("![p](img/p{}.png)\n\n", section / 40);
    }
    // No doc.md is written; its path places the relative img/ links in the docs folder.
    return Fixture{docs / "doc.md", render_markdown_str(markdown).value()};
  }();
  return made;
}

void BM_HtmlExportPage(benchmark::State& state) {
  // Fetched before the loop, which keeps the setup out of the measured time.
  const Fixture& made = fixture();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = html_export_page(made.html, made.document, std::nullopt);
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.counters["html_bytes"] = static_cast<double>(made.html.size());
}
BENCHMARK(BM_HtmlExportPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
