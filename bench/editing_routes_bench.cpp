// The editing routes' answer times over one keep-alive loopback connection to the real server: GET
// /_edit/content when the page already holds the disk version, a /_live/push of unchanged text, and a
// save of a 1 MiB document (guard copy and write; the version record runs after the answer).
//
//   build/bench/editing_routes_bench
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app_state/app_state.h"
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

// Per-user folders (snapshots, history) and the documents in a fresh temporary folder, removed when
// the benchmarks are done.
const fs::path& temporary_root() {
  static const fs::path root = [] {
    char pattern[] = "/tmp/quelto-edit-bench-XXXXXX";
    const fs::path made = mkdtemp(pattern);
    for (const char* name : {"APPDATA", "LOCALAPPDATA", "USERPROFILE"}) {
      fs::create_directories(made / name);
      setenv(name, (made / name).c_str(), 1);
    }
    return made;
  }();
  return root;
}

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
  explicit Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  ~Connection() { ::close(fd_); }

  // The answer's status and body.
  std::pair<int, std::string> exchange(const std::string& request) {
    for (std::size_t sent = 0; sent < request.size();) {
      const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      sent += static_cast<std::size_t>(n);
    }
    std::size_t head_end;
    while ((head_end = buffer_.find("\r\n\r\n")) == std::string::npos) receive();
    const std::string head = buffer_.substr(0, head_end);
    const auto length_at = head.find("content-length: ") != std::string::npos ? head.find("content-length: ")
                                                                               : head.find("Content-Length: ");
    const std::size_t length = std::stoul(head.substr(length_at + 16));
    while (buffer_.size() < head_end + 4 + length) receive();
    std::string body = buffer_.substr(head_end + 4, length);
    buffer_.erase(0, head_end + 4 + length);
    return {std::stoi(head.substr(9, 3)), std::move(body)};
  }

 private:
  void receive() {
    char chunk[1 << 16];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) throw std::runtime_error("connection closed");
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }

  int fd_;
  std::string buffer_;
};

struct Setup {
  fs::path document = temporary_root() / fmt::format("doc{}.md", next_document++);
  std::shared_ptr<AppState> app = std::make_shared<AppState>(make_access_token(), WindowFlags{});
  std::shared_ptr<TabState> tab;
  Runtime runtime;
  std::unique_ptr<HttpServer> server;

  Setup() {
    std::ofstream(document) << document_text(kSavedBytes, 0);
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

void BM_SaveOneMiB(benchmark::State& state) {
  Setup setup;
  Connection connection(setup.server->port());
  // Two texts in turn: every save changes the file, so every save takes a guard copy.
  const std::string requests[2] = {
      setup.request("POST", "/_edit/save", nlohmann::json({{"content", document_text(kSavedBytes, 1)}}).dump()),
      setup.request("POST", "/_edit/save", nlohmann::json({{"content", document_text(kSavedBytes, 2)}}).dump())};
  std::size_t turn = 0;
  for (auto _ : state) expect(state, connection.exchange(requests[turn++ % 2]), R"("ok":true)");
}

BENCHMARK(BM_EditContentUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LivePushUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  temporary_root();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(temporary_root(), ignored);
  return 0;
}
