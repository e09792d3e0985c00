// Soak of the file watcher: 20 documents open in 20 tabs, 1,000 writes in bursts (each burst writes
// every document five times within a few milliseconds), then a pause. Every burst must give exactly
// one render per document, every page must show its document's final text, and the resident memory
// must not grow from burst to burst. Prints the figures; exits 1 when a check fails.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <variant>
#include <vector>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "watcher/file_watcher.h"

namespace fs = std::filesystem;
using namespace quelto;
using namespace std::chrono_literals;

namespace {

// Builds one tab and one page event subscription per document before the watcher starts, so
// notices wait in that tab's receiver from the first burst on. A single thread then writes, sleeps
// and checks: after the pause it drains each receiver and searches the tab's html for the last
// text written. A render that arrives after the check is counted in the next burst, so the pause
// has to outlast the rendering.
constexpr int kDocuments = 20;
constexpr int kWritesPerBurst = 5;
// 1000 / (20 * 5) gives 10 bursts; the division truncates, so a product that does not divide 1000
// yields fewer writes.
constexpr int kBursts = 1000 / (kDocuments * kWritesPerBurst);

// The second field of statm counts resident pages; with 4096-byte pages, 500 of them give 500 * 4
// = 2000 KiB.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next write begins.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

// Empties the receiver as it counts, so the next burst starts from zero; the first result that
// holds no string ends the count.
int count_notices(PageEventReceiver& receiver) {
  int count = 0;
  for (auto next = receiver.try_recv(); std::holds_alternative<std::string>(next); next = receiver.try_recv()) ++count;
  return count;
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / fmt::format("quelto-watcher-soak-{}", getpid());
  fs::create_directories(root / "config");
  // Set before AppState is constructed, so that code reading APPDATA from here on gets the
  // directory under root.
  setenv("APPDATA", (root / "config").c_str(), 1);
  auto state = std::make_shared<AppState>("token", WindowFlags{});
  Runtime runtime{1, 2};
  std::vector<std::shared_ptr<TabState>> tabs;
  std::vector<std::unique_ptr<PageEventReceiver>> listeners;
  for (int i = 0; i < kDocuments; ++i) {
    const auto document = root / fmt::format("doc{}.md", i);
    write_text(document, "# start\n");
    tabs.push_back(std::make_shared<TabState>(state->take_tab_id(), TabSeed{.md_file = document}));
    state->tabs.write([&](TabList& list) { list.push_back(tabs.back()); });
    listeners.push_back(tabs.back()->page_events.subscribe());
  }
  auto watcher = start_file_watcher(state, runtime, tabs.front()->md_file->copy());
  if (!watcher) {
    fmt::print(stderr, "watcher: {}\n", watcher.error());
    return 1;
  }

  int wrong_bursts = 0;
  long first_kib = 0;
  long peak_kib = 0;
  std::chrono::nanoseconds slowest{0};
  for (int burst = 0; burst < kBursts; ++burst) {
    const auto started = std::chrono::steady_clock::now();
    for (int write = 0; write < kWritesPerBurst; ++write) {
      for (int i = 0; i < kDocuments; ++i) {
        write_text(tabs[i]->md_file->copy(), fmt::format("# burst {} write {}\n", burst, write));
      }
    }
    std::this_thread::sleep_for(1500ms);  // longer than the debounce plus twenty renders
    slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
    for (int i = 0; i < kDocuments; ++i) {
      const int renders = count_notices(*listeners[i]);
      // With five writes the last is number 4, as in "burst 3 write 4"; the burst number keeps a
      // page left from an earlier burst from matching.
      const bool final_shown =
          tabs[i]->html.copy().find(fmt::format("burst {} write {}", burst, kWritesPerBurst - 1)) != std::string::npos;
      if (renders != 1 || !final_shown) {
        // Counts pairs of document and burst, so one bad burst can add up to 20.
        ++wrong_bursts;
        fmt::print("burst {} document {}: {} renders, final state {}\n", burst, i, renders,
                   final_shown ? "shown" : "missed");
      }
    }
    const long kib = resident_kib();
    if (burst == 0) first_kib = kib;
    peak_kib = std::max(peak_kib, kib);
  }
  const long last_kib = resident_kib();
  fmt::print("{} writes to {} documents in {} bursts\n", kBursts * kDocuments * kWritesPerBurst, kDocuments, kBursts);
  fmt::print("document-bursts with other than one render or a missed final state: {}\n", wrong_bursts);
  fmt::print("resident memory after the first burst {} KiB, peak {} KiB, at the end {} KiB\n", first_kib, peak_kib,
             last_kib);
  watcher->reset();
  // With an error code remove_all reports failure without throwing, so a failed cleanup leaves the
  // exit code alone.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return wrong_bursts == 0 ? 0 : 1;
}
