// The editing routes' answer times over one keep-alive loopback connection to the real server: GET
// /_edit/content when the page already holds the disk version, a /_live/push of unchanged text, and a
// save of a 1 MiB document (guard copy and write; the version record runs after the answer), and a
// save of a small document in a folder of 100,000 files.
//
//   build/bench/editing_routes_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app_state/app_state.h"
#include "bench_support.h"
#include "runtime/runtime.h"
#include "server/access_token.h"
#include "server/build_router.h"
#include "server/http_server.h"
#include "util/file_stamp.h"

namespace {

using namespace quelto;
namespace fs = std::filesystem;

constexpr std::size_t kSavedBytes = 1024 * 1024;
int next_document = 0;

// A Markdown document of `bytes` bytes whose first line differs with `variant`: a small edit, as an
// editor saves it.
std::string document_text(std::size_t bytes, int variant) {
  std::string text = fmt::format("# Draft {}\n\n", variant);
  for (int section = 0; text.size() < bytes; ++section) {
    text += fmt::format("## Section {}\n\nA paragraph of ordinary prose with *emphasis* and `code`.\n\n"
                        "- first item\n- second item\n\n",
                        section);
  }
  text.resize(bytes);
  return text;
}

// One keep-alive connection that sends a request and reads one whole answer.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : fd_(bench::connect_loopback(port)) {
    if (!fd_.ok()) throw std::runtime_error("cannot connect");
  }

  // The answer's status and body.
  std::pair<int, std::string> exchange(const std::string& request) {
    if (!bench::send_all(fd_.get(), request)) throw std::runtime_error("send failed");
    auto answer = bench::read_answer(fd_.get(), buffer_);
    if (!answer) throw std::runtime_error("no answer");
    return {static_cast<int>(answer->status), std::move(answer->body)};
  }

 private:
  UniqueFd fd_;
  std::string buffer_;
};

struct Setup {
  fs::path document;
  std::shared_ptr<AppState> app = std::make_shared<AppState>(make_access_token(), WindowFlags{});
  std::shared_ptr<TabState> tab;
  Runtime runtime;
  std::unique_ptr<HttpServer> server;

  explicit Setup(const fs::path& folder = bench::temporary_user_folders(), std::size_t bytes = kSavedBytes)
      : document(folder / fmt::format("doc{}.md", next_document++)) {
    std::ofstream(document) << document_text(bytes, 0);
    tab = std::make_shared<TabState>(app->take_tab_id(), TabSeed{.md_file = document});
    app->tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
    auto started = HttpServer::start(runtime, ServerSetup{build_router(app, runtime), app->token, app}, 0);
    if (!started) throw std::runtime_error(started.error());
    server = std::move(*started);
  }

  std::string request(std::string_view method, std::string_view target, const std::string& body = {}) const {
    return fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nx-quelto-token: {}\r\nx-quelto-tab: {}\r\n"
                       "content-type: application/json\r\ncontent-length: {}\r\n\r\n{}",
                       method, target, server->port(), app->token, tab->id, body.size(), body);
  }
};

void expect(benchmark::State& state, const std::pair<int, std::string>& answer, std::string_view body) {
  if (answer.first != 200 || answer.second.find(body) == std::string::npos) {
    state.SkipWithError(fmt::format("unexpected answer {} {}", answer.first, answer.second.substr(0, 200)).c_str());
  }
}

void BM_EditContentUnchanged(benchmark::State& state) {
  Setup setup;
  Connection connection(setup.server->port());
  const auto stamp = file_stamp(setup.document).value();
  const std::string request = setup.request(
      "GET", fmt::format("/_edit/content?expect_mtime={}&expect_size={}", stamp.mtime_ms, stamp.size));
  for (auto _ : state) expect(state, connection.exchange(request), R"({"same":true})");
}

void BM_LivePushUnchanged(benchmark::State& state) {
  Setup setup;
  Connection connection(setup.server->port());
  const std::string body =
      nlohmann::json({{"content", document_text(16 * 1024, 1)}, {"path", setup.document.string()}}).dump();
  const std::string request = setup.request("POST", "/_live/push", body);
  expect(state, connection.exchange(request), R"({"ok":true})");  // the first push renders
  for (auto _ : state) expect(state, connection.exchange(request), R"("unchanged":true)");
}

// Saves of the document, two texts of `bytes` in turn: every save changes the file, so every save
// takes a guard copy.
void time_saves(benchmark::State& state, const Setup& setup, std::size_t bytes) {
  Connection connection(setup.server->port());
  const std::string requests[2] = {
      setup.request("POST", "/_edit/save", nlohmann::json({{"content", document_text(bytes, 1)}}).dump()),
      setup.request("POST", "/_edit/save", nlohmann::json({{"content", document_text(bytes, 2)}}).dump())};
  std::size_t turn = 0;
  for (auto _ : state) expect(state, connection.exchange(requests[turn++ % 2]), R"("ok":true)");
}

void BM_SaveOneMiB(benchmark::State& state) {
  const Setup setup;
  time_saves(state, setup, kSavedBytes);
}

// A document among 100,000 other files, as in a folder of exported notes or a mail store: the save
// must not cost a look at every file in the folder.
void BM_SaveInCrowdedFolder(benchmark::State& state) {
  constexpr std::size_t kBytes = 16 * 1024;
  const fs::path folder = bench::temporary_user_folders() / "crowded";
  if (fs::create_directories(folder)) {
    for (int i = 0; i < 100'000; ++i) std::ofstream(folder / fmt::format("note{}.md", i));
  }
  const Setup setup(folder, kBytes);
  time_saves(state, setup, kBytes);
}

BENCHMARK(BM_EditContentUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LivePushUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveInCrowdedFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  bench::temporary_user_folders();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
