// The page of a tab whose document is already rendered (5 MB of HTML): page assembly alone, and GET /
// over a loopback connection to the real server. Reports the time per request, the server's processor
// time per request and the page's bytes.
//
//   build/bench/document_page_bench
#include <sys/socket.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <string>

#include "app_state/app_state.h"
#include "bench_support.h"
#include "pages/page_assembly.h"
#include "renderer/render_pipeline.h"
#include "runtime/runtime.h"
#include "server/access_token.h"
#include "server/build_router.h"
#include "server/http_server.h"

namespace {

using namespace quelto;

constexpr std::size_t kDocumentBytes = 5 * 1024 * 1024;

const std::string& rendered_document() {
  static const std::string html = [] {
    std::string markdown;
    for (int section = 0; markdown.size() < kDocumentBytes * 46 / 100; ++section) {
      markdown += fmt::format(
          "## Section {0}\n\nA paragraph with *emphasis*, `code`, a [link](https://example.com/{0}) and an "
          "![image](pics/{0}.png) in the middle of ordinary prose that runs on for a while.\n\n"
          "- first item\n- second item with **strong** text\n\n```cpp\nint main() {{ return {0}; }}\n```\n\n"
          "| a | b |\n|---|---|\n| {0} | x |\n\n",
          section);
    }
    return render_markdown_str(markdown).value();
  }();
  return html;
}

void BM_AssemblePage(benchmark::State& state) {
  const std::string& html = rendered_document();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = assemble_page(html, {}).stamped("0123456789abcdef0123456789abcdef");
    bytes = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["document_bytes"] = static_cast<double>(html.size());
  state.counters["page_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

double seconds_of(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double process_cpu_seconds() { return seconds_of(CLOCK_PROCESS_CPUTIME_ID); }
double thread_cpu_seconds() { return seconds_of(CLOCK_THREAD_CPUTIME_ID); }

// One GET on a fresh connection; the number of bytes of the whole answer.
std::size_t get_page(std::uint16_t port, const std::string& request) {
  const UniqueFd fd = bench::connect_loopback(port);
  std::size_t received = 0;
  if (fd.ok() && bench::send_all(fd.get(), request)) {
    char buffer[1 << 16];
    for (ssize_t got; (got = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0;) received += static_cast<std::size_t>(got);
  }
  return received;
}

void BM_GetDocumentPage(benchmark::State& state) {
  auto app = std::make_shared<AppState>(make_access_token(), WindowFlags{});
  auto tab = std::make_shared<TabState>(app->take_tab_id(), TabSeed{.md_file = "/bench/doc.md"});
  tab->html.set(rendered_document());
  tab->rendered = true;
  app->tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
  Runtime runtime;
  auto server = HttpServer::start(runtime, ServerSetup{build_router(app, runtime), app->token, app}, 0);
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  const std::uint16_t port = (*server)->port();
  const std::string request = fmt::format(
      "GET /?tab={} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nx-quelto-token: {}\r\nConnection: close\r\n\r\n", tab->id, port,
      app->token);
  std::size_t bytes = 0;
  const double process_before = process_cpu_seconds();
  const double client_before = thread_cpu_seconds();
  for (auto _ : state) bytes = get_page(port, request);
  // The server's processor time is the process's less this client thread's: a figure that other
  // load on the machine does not stretch, as it does the wall time.
  const double server_seconds = (process_cpu_seconds() - process_before) - (thread_cpu_seconds() - client_before);
  state.counters["server_cpu_ms"] = server_seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

BENCHMARK(BM_AssemblePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDocumentPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::temporary_user_folders();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
