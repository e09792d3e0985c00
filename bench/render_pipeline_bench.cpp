// The whole render pipeline (footnotes, source-line markers, engine, attributes, wiki embeds,
// chunking) against the engine alone on the same 20 MB document. Prints both times and their ratio;
// the goal is a ratio below 1.6.
#include <fmt/format.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "renderer/render_pipeline.h"

namespace {

// Reproducible prose with headings, lists, quotes, tables, code, links, footnotes and wiki links.
std::string generate_document(std::size_t bytes) {
  std::mt19937 random(42);
  static const char* const kWords[] = {"reader", "markdown", "quiet", "river", "window", "page",  "render",
                                       "stone",  "light",    "paper", "north", "signal", "garden", "thread"};
  const auto sentence = [&] {
    std::string text;
    const int words = 6 + static_cast<int>(random() % 12);
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      text += kWords[random() % std::size(kWords)];
    }
    return text + '.';
  };
  std::string text;
  int footnote = 0;
  while (text.size() < bytes) {
    switch (random() % 8) {
      case 0: text += "## " + sentence() + "\n\n"; break;
      case 1: text += "- " + sentence() + "\n- " + sentence() + " [[page " + std::to_string(random() % 50) + "]]\n\n"; break;
      case 2: text += "> " + sentence() + "\n> " + sentence() + "\n\n"; break;
      case 3: text += "| a | b | c |\n|---|:-:|--:|\n| 1 | 2 | 3 |\n| " + sentence() + " | x | y |\n\n"; break;
      case 4: text += "```cpp\nint main() { return 0; }\n```\n\n"; break;
      case 5:
        ++footnote;
        text += sentence() + "[^" + std::to_string(footnote) + "]\n\n[^" + std::to_string(footnote) + "]: " + sentence() + "\n\n";
        break;
      default: text += sentence() + " *" + sentence() + "* [link](https://example.com/" + std::to_string(random() % 99) + ")\n" + sentence() + "\n\n";
    }
  }
  return text;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The processor time of the render (its page faults included): on a busy machine the time that
// other processes take from it between its steps would otherwise decide the figures.
double seconds(const std::function<void()>& work) {
  const double start = thread_cpu_seconds();
  work();
  return thread_cpu_seconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  constexpr int kBlocks = 10;
  // The pipeline reads config.json: keep it away from the user's own folders.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelto-bench-config";
  setenv("APPDATA", folder.c_str(), 1);
  setenv("LOCALAPPDATA", folder.c_str(), 1);

  const std::string text = generate_document(20 * 1024 * 1024);
  std::size_t engine_bytes = 0, pipeline_bytes = 0;
  const auto engine_run = [&] { engine_bytes = quelto::qolm_render(text, true)->size(); };
  const auto pipeline_run = [&] { pipeline_bytes = quelto::render_markdown_str(text)->size(); };
  // Each is timed in blocks of runs and the blocks take turns: a change of the machine's load during
  // the runs favours neither. Within a block each renders after itself, as a tab re-rendering its
  // document does: the block's first run, which finds the memory the other left (and so touches more
  // or fewer fresh pages than its own renders leave it), is not timed.
  double engine = 1e300, pipeline = 1e300;
  const auto timed_block = [runs](const std::function<void()>& run, double& best) {
    run();
    for (int i = 0; i < runs; ++i) best = std::min(best, seconds(run));
  };
  for (int block = 0; block < kBlocks; ++block) {
    timed_block(engine_run, engine);
    timed_block(pipeline_run, pipeline);
  }
  fmt::print("input      {:.1f} MB\n", text.size() / 1e6);
  fmt::print("engine     {:.3f} s  ({:.0f} MB/s, {:.1f} MB out)\n", engine, text.size() / 1e6 / engine, engine_bytes / 1e6);
  fmt::print("pipeline   {:.3f} s  ({:.0f} MB/s, {:.1f} MB out)\n", pipeline, text.size() / 1e6 / pipeline,
             pipeline_bytes / 1e6);
  fmt::print("ratio      {:.2f} (goal below 1.60)\n", pipeline / engine);
  std::filesystem::remove_all(folder);
  return 0;
}
