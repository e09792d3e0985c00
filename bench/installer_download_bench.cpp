// Memory of an installer download: a 200 MiB installer from a loopback server is streamed to disk and
// hashed on the fly. The resident memory is sampled while it runs; its growth over the figure before
// the download (taken after a small warm-up download, so that loading libcurl is not counted) must
// stay under 4 MiB. Prints the figures; exits 1 when the check fails.
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "crypto/sha256.h"
#include "bastle/lib/params.h"
#include "bastle/updater/download_status.h"
#include "bastle/updater/installer_download.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t kInstallerBytes = 200ull << 20;
constexpr std::uint64_t kWarmUpBytes = 1ull << 20;
constexpr long kLimitKib = 4 * 1024;

long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// The bytes of the installer: a repeated 64 KiB block, so the server needs no copy of the whole.
std::string block() {
  std::string bytes(64 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

std::string digest_of(std::uint64_t size) {
  const std::string piece = block();
  quelto::Sha256Stream stream;
  for (std::uint64_t sent = 0; sent < size; sent += piece.size()) stream.feed(std::string_view(piece).substr(0, std::min<std::uint64_t>(piece.size(), size - sent)));
  return stream.finish_hex();
}

// Answers every connection with `size` bytes of the block, then closes.
class Server {
 public:
  explicit Server(std::uint64_t size) : size_(size) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~Server() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return fmt::format("http://127.0.0.1:{}/download/", port_); }

 private:
  void serve() {
    const std::string piece = block();
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      char request[4096];
      (void)::recv(client, request, sizeof request, 0);
      const std::string head = fmt::format(
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\nConnection: close\r\n\r\n", size_);
      bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      for (std::uint64_t sent = 0; open && sent < size_;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size_ - sent));
        const ssize_t wrote = ::send(client, piece.data(), n, MSG_NOSIGNAL);
        open = wrote > 0;
        sent += open ? static_cast<std::uint64_t>(wrote) : 0;
      }
      ::close(client);
    }
  }

  std::uint64_t size_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

bastle::BastleParams params(const std::string& base, const fs::path& folder) {
  bastle::BastleState empty;
  return {.version = "2.0.31",
          .manifest_url = "http://127.0.0.1:1/none",
          .update_dir = folder,
          .download_bases = {base},
          .installer_url_fn = [base](const std::string& v) { return base + v; },
          .installer_name_fn = [](const std::string& v) { return "quelto-setup-pro-" + v + ".exe"; },
          .is_store_fn = [] { return false; },
          .state_store = {.load = [empty] { return empty; }, .update = [](const bastle::BastleStateChange&) {}}};
}

// Starts a download and samples the resident memory until it ends; the peak and the final phase.
std::pair<long, std::string> download(const bastle::BastleParams& p, const std::string& version, std::uint64_t size) {
  const auto answer = bastle::start_update_download(
      p, {.url = p.download_bases[0] + version, .version = version, .sha256 = digest_of(size)});
  if (!answer.value("ok", false)) return {0, answer.dump()};
  long peak = resident_kib();
  for (;;) {
    peak = std::max(peak, resident_kib());
    const auto status = bastle::download_status_reply();
    if (status["phase"] != "downloading") return {peak, status["phase"].get<std::string>() + " " + status["error"].get<std::string>()};
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("quelto-download-bench-{}", ::getpid());
  fs::create_directories(folder);
  int failed = 0;
  {
    Server warm(kWarmUpBytes);
    const auto [_, phase] = download(params(warm.url(), folder), "0.0.1", kWarmUpBytes);
    if (!phase.starts_with("downloaded")) failed = 1;
  }
  Server server(kInstallerBytes);
  const auto p = params(server.url(), folder);
  const long before = resident_kib();
  const auto started = std::chrono::steady_clock::now();
  const auto [peak, phase] = download(p, "2.0.32", kInstallerBytes);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long growth = peak - before;
  fmt::print("installer download: {} MiB in {:.2f} s ({:.0f} MiB/s), {}\n", kInstallerBytes >> 20, seconds,
             (kInstallerBytes >> 20) / seconds, phase);
  fmt::print("resident memory: {} KiB before, {} KiB peak, growth {} KiB (limit {} KiB)\n", before, peak, growth, kLimitKib);
  if (!phase.starts_with("downloaded") || growth >= kLimitKib) failed = 1;
  fs::remove_all(folder);
  return failed;
}
