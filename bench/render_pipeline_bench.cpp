// The whole render pipeline (footnotes, source-line markers, engine, attributes, wiki embeds,
// chunking) against the engine alone on the same 20 MB document. Prints both times and their ratio;
// the goal is a ratio below 1.6.
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>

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

long thread_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

struct Run {
  double seconds;
  long faults;
};

// The processor time of the render (its page faults included): on a busy machine the time that
// other processes take from it between its steps would otherwise decide the figures.
Run timed(const std::function<void()>& work) {
  const double start = thread_cpu_seconds();
  const long faults = thread_page_faults();
  work();
  return {thread_cpu_seconds() - start, thread_page_faults() - faults};
}

// The best run's time and page faults.
struct Timing {
  double best = 1e300;
  long faults = 0;

  void add(Run run) {
    if (run.seconds >= best) return;
    best = run.seconds;
    faults = run.faults;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  constexpr int kBlocks = 10;
  // The pipeline reads config.json: keep it away from the user's own folders.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelto-bench-config";
  setenv("APPDATA", folder.c_str(), 1);
  setenv("LOCALAPPDATA", folder.c_str(), 1);

  const std::string text = generate_document(20 * 1024 * 1024);
  // The allocator is left as the program has it: a tab's re-render meets the heap the program's own
  // settings leave behind, which may hand each large output buffer fresh pages.
  std::string engine_html, pipeline_html;
  const auto engine_run = [&] { engine_html = *quelto::qolm_render(text, true); };
  const auto pipeline_run = [&] { pipeline_html = *quelto::render_markdown_str(text); };
  // Each is timed in blocks of runs and the blocks take turns: a change of the machine's load during
  // the runs favours neither. Within a block each renders after itself, as a tab re-rendering its
  // document does: the block's first run, which finds the memory the other left, is not timed.
  Timing engine, pipeline;
  const auto timed_block = [runs](const std::function<void()>& run, Timing& timing) {
    run();
    for (int i = 0; i < runs; ++i) timing.add(timed(run));
  };
  for (int block = 0; block < kBlocks; ++block) {
    timed_block(engine_run, engine);
    timed_block(pipeline_run, pipeline);
  }
  const auto print = [&](std::string_view name, const Timing& timing, const std::string& html) {
    fmt::print("{:10} {:.3f} s  ({:.0f} MB/s, {:.1f} MB out, {} page faults)\n", name, timing.best, text.size() / 1e6 / timing.best,
               html.size() / 1e6, timing.faults);
  };
  double load[3] = {};
  getloadavg(load, 3);
  fmt::print("input      {:.1f} MB, load average {:.1f} {:.1f} {:.1f} at the end\n", text.size() / 1e6, load[0], load[1], load[2]);
  print("engine", engine, engine_html);
  print("pipeline", pipeline, pipeline_html);
  const double engine_best = engine.best, pipeline_best = pipeline.best;
  fmt::print("ratio      {:.2f} (goal below 1.60)\n", pipeline_best / engine_best);
  std::filesystem::remove_all(folder);
  return 0;
}
