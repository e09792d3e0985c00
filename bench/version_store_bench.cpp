// The version store on the work users cause, each against its goal: recording a small edit of a
// 1 MiB document (median and p95 of the hash, the line counts against the newest version and the
// inserts; goal < 5 ms), listing a document with 10,000 versions (goal < 50 ms), and the line counts
// of a 4 MiB document rewritten as writers rewrite (every word new, its blank lines, code fences and
// table rules kept; goal < 250 ms) and, for scale, rewritten with no line kept and with its halves
// swapped. Prints one line per figure.
#include <fmt/format.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "version_store/history_db.h"
#include "version_store/line_counts.h"
#include "version_store/version_queries.h"
#include "version_store/version_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A Markdown-like document of about `bytes`, every line distinct; a different `salt` gives a document
// that shares no line with it.
std::string document(std::size_t bytes, const std::string& salt = "") {
  std::string text;
  for (std::size_t line = 0; text.size() < bytes; ++line) {
    text += salt + "Line " + std::to_string(line) + " of a document with some ordinary prose in it.\n";
  }
  return text;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> samples, double share) {
  std::ranges::sort(samples);
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(share * static_cast<double>(samples.size())))];
}

void record_small_edits(quelto::VersionStore& store) {
  std::string text = document(1 << 20);
  (void)quelto::record_version(store, "/docs/big.md", text, "quelto-edit", 0);
  std::vector<double> samples;
  for (int edit = 0; edit < 200; ++edit) {
    text.replace(text.size() / 2, 6, fmt::format("{:06}", edit));
    const auto start = Clock::now();
    if (!quelto::record_version(store, "/docs/big.md", text, "quelto-edit", 0)) std::exit(1);
    samples.push_back(milliseconds_since(start));
  }
  fmt::print("record a small edit of 1 MiB: median {:.2f} ms, p95 {:.2f} ms (goal < 5 ms)\n", percentile(samples, 0.5),
             percentile(samples, 0.95));
}

void list_many_versions(quelto::VersionStore& store) {
  for (int i = 0; i < 10'000; ++i) {
    if (!quelto::record_version(store, "/docs/many.md", fmt::format("version {}\n", i), "external", 0)) std::exit(1);
  }
  std::vector<double> samples;
  for (int run = 0; run < 20; ++run) {
    const auto start = Clock::now();
    auto held = store.hold();
    const auto rows = quelto::history_list_versions(*held.db(), "/docs/many.md");
    samples.push_back(milliseconds_since(start));
    if (!rows || rows->size() != 10'000) std::exit(1);
  }
  fmt::print("list 10,000 versions: median {:.2f} ms, p95 {:.2f} ms (goal < 50 ms)\n", percentile(samples, 0.5),
             percentile(samples, 0.95));
}

// The calling thread's processor time in ms: what a busy machine stretches far less than the wall time.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void count_lines(const char* what, const std::string& before, const std::string& after, const char* goal) {
  std::vector<double> samples;
  std::vector<double> processor;
  for (int run = 0; run < 10; ++run) {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    const auto counts = quelto::line_counts(before, after);
    processor.push_back(thread_cpu_ms() - cpu_start);
    samples.push_back(milliseconds_since(start));
    if (!counts) std::exit(1);
  }
  fmt::print("line counts of {}: median {:.2f} ms, p95 {:.2f} ms (processor time median {:.2f} ms){}\n", what,
             percentile(samples, 0.5), percentile(samples, 0.95), percentile(processor, 0.5), goal);
}

// A Markdown document of about `bytes` in `words`' vocabulary: headings, paragraphs, lists, tables
// and code blocks, a third of its lines blank. Two vocabularies give the same shape in other words,
// as a rewrite leaves it: the blank lines, code fences and table rules are the lines both share.
std::string markdown_document(std::size_t bytes, const std::vector<std::string>& words) {
  std::string text;
  std::size_t word = 0;
  // Appends a line of `length` words and the line ends after it.
  const auto line = [&](const char* before, int length, const char* after) {
    text += before;
    for (int i = 0; i < length; ++i, ++word) text += (i ? " " : "") + words[word % words.size()] + std::to_string(word % 97);
    text += after;
  };
  for (std::size_t section = 0; text.size() < bytes; ++section) {
    line("## ", 4, "\n\n");
    line("", 14, "\n");
    line("", 11, "\n\n");
    line("- ", 6, "\n");
    line("- ", 5, "\n");
    line("- ", 7, "\n\n");
    if (section % 3 == 0) {
      line("| ", 2, " | ");
      line("", 2, " |\n|---|---|\n");
      line("| ", 2, " | ");
      line("", 3, " |\n\n");
    }
    if (section % 4 == 1) {
      line("```js\nconst ", 1, " = '");
      line("", 3, "';\n```\n\n");
    }
    line("", 16, "\n\n");
  }
  return text;
}

void count_rewrites() {
  const std::string drafted = markdown_document(4 << 20, {"alpha", "river", "stone", "quiet", "lamp", "orbit", "maple"});
  const std::string rewritten = markdown_document(4 << 20, {"cedar", "vivid", "north", "ember", "tidal", "prism"});
  count_lines("a 4 MiB document rewritten (blank lines, fences and rules kept)", drafted, rewritten, " (goal < 250 ms)");
  const std::string before = document(4 << 20);
  count_lines("a 4 MiB document rewritten with no line kept", before, document(4 << 20, "Rewritten: "), "");
  // The same lines in another order: every line is shared, so the bit-parallel pass does the work.
  const std::size_t middle = before.find('\n', before.size() / 2) + 1;
  count_lines("a 4 MiB document with its halves swapped", before, before.substr(middle) + before.substr(0, middle), "");
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("quelto-version-bench-{}", ::getpid());
  fs::remove_all(folder);
  auto db = quelto::open_history_db(folder / "history.db");
  if (!db) {
    fmt::print(stderr, "{}\n", db.error().text);
    return 1;
  }
  quelto::VersionStore store(std::move(*db));
  record_small_edits(store);
  list_many_versions(store);
  count_rewrites();
  fs::remove_all(folder);
}
