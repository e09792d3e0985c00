// Load test of the local server, loopback only and bounded in time: keep-alive clients hammer a small
// JSON route while event streams receive broadcasts. Reports latency percentiles, stream delivery and
// the process's resident memory over the run. Exits non-zero on any error or stalled stream.
//
//   build/bench/server_load_bench [clients=200] [streams=50] [seconds=10] [io_threads]
//
// With "wrk" first, the clients are Debian's wrk in a process of its own, so that the load tool is
// not the bottleneck and this process's processor time is the server's alone: reports wrk's
// requests per second and latency percentiles, the server's processor use and each busy thread's.
//
//   build/bench/server_load_bench wrk [connections=500] [seconds=10] [wrk_threads=4] [io_threads]
//
// io_threads defaults to the program's own choice for this machine.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_state/app_state.h"
#include "app_state/page_events.h"
#include "bench_support.h"
#include "runtime/runtime.h"
#include "server/access_token.h"
#include "server/build_router.h"
#include "server/http_server.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

std::size_t resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
  return 0;
}

// Latencies in 10-microsecond buckets up to one second, so that measuring takes no memory as it runs.
class LatencyHistogram {
 public:
  static constexpr std::size_t kBuckets = 100000;
  void add(Clock::duration latency) {
    auto tens = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::microseconds>(latency).count() / 10);
    buckets_[std::min(tens, kBuckets - 1)].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
  }
  std::size_t count() const { return count_.load(); }
  // The latency in microseconds below which the share p of all requests fell.
  double percentile(double p) const {
    auto wanted = static_cast<std::size_t>(p * static_cast<double>(count()));
    std::size_t seen = 0;
    for (std::size_t i = 0; i < kBuckets; ++i) {
      seen += buckets_[i].load();
      if (seen > wanted) return static_cast<double>(i + 1) * 10;
    }
    return static_cast<double>(kBuckets) * 10;
  }

 private:
  std::vector<std::atomic<std::size_t>> buckets_ = std::vector<std::atomic<std::size_t>>(kBuckets);
  std::atomic<std::size_t> count_{0};
};

struct Totals {
  LatencyHistogram latencies;
  std::atomic<std::size_t> errors{0};
  std::atomic<std::size_t> events{0};
  std::atomic<std::size_t> stalled{0};
};

void run_client(std::uint16_t port, const std::string& request, Clock::time_point end, Totals& totals) {
  const UniqueFd fd = bench::connect_loopback(port);
  if (!fd.ok()) {
    ++totals.errors;
    return;
  }
  std::string buffer;
  while (Clock::now() < end) {
    auto start = Clock::now();
    if (!bench::send_all(fd.get(), request)) {
      ++totals.errors;
      break;
    }
    const auto answer = bench::read_answer(fd.get(), buffer);
    if (!answer || answer->status != 200) {
      ++totals.errors;
      break;
    }
    totals.latencies.add(Clock::now() - start);
  }
}

// Follows one event stream; a stream silent for two seconds while broadcasts run counts as stalled.
void run_stream(std::uint16_t port, const std::string& request, Clock::time_point end, Totals& totals) {
  const UniqueFd fd = bench::connect_loopback(port);
  if (!fd.ok() || !bench::send_all(fd.get(), request)) {
    ++totals.errors;
    return;
  }
  std::string buffer;
  std::size_t seen = 0;
  while (Clock::now() < end) {
    if (!bench::read_more(fd.get(), buffer, 2000)) {
      if (Clock::now() < end) ++totals.stalled;
      break;
    }
    std::size_t at = 0;
    for (std::size_t found; (found = buffer.find("data: ", at)) != std::string::npos; at = found + 6) ++seen;
    // Keep only a tail that may hold the start of a split "data: ".
    buffer.erase(0, std::max(at, buffer.size() > 5 ? buffer.size() - 5 : 0));
  }
  totals.events += seen;
}

// Processor time of each thread of this process, in clock ticks.
std::map<int, long> thread_ticks() {
  std::map<int, long> ticks;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto fields_start = text.rfind(')');
    if (fields_start == std::string::npos) continue;
    std::istringstream fields(text.substr(fields_start + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt: fields 3 to 13
    long user = 0, system = 0;
    fields >> user >> system;
    ticks[std::stoi(task.path().filename())] = user + system;
  }
  return ticks;
}

double process_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program with the arguments (no shell) and returns what it wrote to standard output.
std::string run_and_capture(const std::vector<std::string>& argv) {
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t got; spawned == 0 && (got = ::read(out[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  return text;
}

// Many keep-alive connections from wrk against GET /_tabs/resync.
int run_wrk(std::uint16_t port, const AppState& state, int connections, int seconds, int wrk_threads) {
  const std::string url = fmt::format("http://127.0.0.1:{}/_tabs/resync", port);
  const auto ticks_before = thread_ticks();
  const double cpu_before = process_seconds();
  const auto start = Clock::now();
  const std::string report = run_and_capture(
      {"wrk", "--latency", "-t", std::to_string(wrk_threads), "-c", std::to_string(connections), "-d",
       std::to_string(seconds) + "s", "-H", "x-quelto-token: " + state.token, "-H", "x-quelto-tab: 1", url});
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = process_seconds() - cpu_before;
  if (report.empty()) {
    fmt::print(stderr, "wrk did not run (install it: scripts/setup.sh)\n");
    return 1;
  }
  fmt::print("{}", report);
  fmt::print("server processor use: {:.2f} cores over {:.1f} s\n", cpu / wall, wall);
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  std::vector<double> busy;
  for (const auto& [tid, after] : thread_ticks()) {
    auto before = ticks_before.find(tid);
    const double used = static_cast<double>(after - (before == ticks_before.end() ? 0 : before->second)) / tick;
    if (used / wall > 0.02) busy.push_back(used / wall);
  }
  std::sort(busy.rbegin(), busy.rend());
  fmt::print("busy threads (share of one core):");
  for (double share : busy) fmt::print(" {:.0f}%", share * 100);
  fmt::print("\n");
  return report.find("Non-2xx") == std::string::npos && report.find("Socket errors") == std::string::npos ? 0 : 1;
}

// Enough descriptors for every client connection of the run.
void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  raise_descriptor_limit();
  const bool with_wrk = argc > 1 && std::string_view(argv[1]) == "wrk";
  const int first = with_wrk ? 2 : 1;
  auto argument = [&](int index, int fallback) { return argc > first + index ? std::atoi(argv[first + index]) : fallback; };
  constexpr int kTabs = 5;

  auto state = std::make_shared<AppState>(make_access_token(), WindowFlags{});
  for (int i = 0; i < kTabs; ++i) {
    auto tab = std::make_shared<TabState>(state->take_tab_id(), TabSeed{});
    state->tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
  }
  const auto io_threads = static_cast<std::size_t>(argument(3, static_cast<int>(Runtime::default_io_threads())));
  Runtime runtime(io_threads, 4);
  auto server = HttpServer::start(runtime, ServerSetup{build_router(state, runtime), state->token, state}, 0);
  if (!server) {
    fmt::print(stderr, "cannot start the server: {}\n", server.error());
    return 1;
  }
  const std::uint16_t port = (*server)->port();
  fmt::print("server I/O threads: {}\n", io_threads);
  if (with_wrk) return run_wrk(port, *state, argument(0, 500), argument(1, 10), argument(2, 4));

  const int clients = argument(0, 200);
  const int streams = argument(1, 50);
  const int seconds = argument(2, 10);
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\nx-quelto-token: {}\r\n", port, state->token);
  const std::string resync = fmt::format("GET /_tabs/resync HTTP/1.1\r\n{}x-quelto-tab: 1\r\n\r\n", host);

  Totals totals;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < streams; ++i) {
    std::string request = fmt::format("GET /_events?tab={} HTTP/1.1\r\n{}\r\n", i % kTabs + 1, host);
    threads.emplace_back(run_stream, port, request, end, std::ref(totals));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the streams subscribe
  for (int i = 0; i < clients; ++i) threads.emplace_back(run_client, port, std::cref(resync), end, std::ref(totals));

  std::size_t broadcasts = 0;
  std::vector<std::size_t> rss_samples;
  auto next_sample = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < end) {
    broadcast_to_all_tabs(*state, fmt::format("tick:{}", broadcasts++));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Clock::now() >= next_sample) {
      rss_samples.push_back(resident_kib());
      next_sample += std::chrono::seconds(1);
    }
  }
  for (auto& thread : threads) thread.join();

  const auto& latencies = totals.latencies;
  fmt::print("clients {}  streams {}  seconds {}\n", clients, streams, seconds);
  fmt::print("requests {}  ({:.0f}/s)  errors {}\n", latencies.count(), static_cast<double>(latencies.count()) / seconds,
             totals.errors.load());
  fmt::print("latency us (10 us buckets): p50 {:.0f}  p90 {:.0f}  p99 {:.0f}  p99.9 {:.0f}\n", latencies.percentile(0.50),
             latencies.percentile(0.90), latencies.percentile(0.99), latencies.percentile(0.999));
  fmt::print("broadcasts {}  events received {} of {}  stalled streams {}\n", broadcasts, totals.events.load(),
             (broadcasts) * static_cast<std::size_t>(streams) + static_cast<std::size_t>(streams), totals.stalled.load());
  fmt::print("resident KiB each second:");
  for (auto sample : rss_samples) fmt::print(" {}", sample);
  fmt::print("\n");
  return totals.errors == 0 && totals.stalled == 0 ? 0 : 1;
}
