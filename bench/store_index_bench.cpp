// The extension store's index as every user of the store reads it: a generated index of 1,000
// entries (three versions each, names and taglines in two languages, permissions, 50 revocation
// records) parsed into records (goal < 20 ms), and, for scale, the parse followed by the choice of
// a version for every entry, as the store list does. Prints the index's size, then the median and
// the slowest of 50 runs of each.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ext_store/store_index.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 50;

std::string generated_index(int entries) {
  nlohmann::json plugins = nlohmann::json::array();
  for (int i = 0; i < entries; ++i) {
    const std::string id = fmt::format("ext-{:04}", i);
    nlohmann::json versions = nlohmann::json::array();
    for (int minor = 0; minor < 3; ++minor) {
      versions.push_back({{"version", fmt::format("1.{}.{}", minor, i % 7)},
                          {"url", fmt::format("https://store.example/b/{}-1.{}.json", id, minor)},
                          {"minHostVersion", minor == 2 ? "2.1.0" : "2.0.0"},
                          {"size", 40'000 + i},
                          {"sha256", std::string(64, 'a' + static_cast<char>(minor))}});
    }
    plugins.push_back({{"id", id},
                       {"name", {{"en", "Extension " + id}, {"zh-CN", "扩展 " + id}}},
                       {"tagline", {{"en", "Does one useful thing for " + id}, {"zh-CN", "一个有用的功能"}}},
                       {"icon", "icon.svg"},
                       {"permissions", {{"fs", {{"dirs", {"~/Documents"}}, {"mode", "readonly"}}}, {"open", true}}},
                       {"versions", versions}});
  }
  nlohmann::json revoked = nlohmann::json::array();
  for (int i = 0; i < 50; ++i) {
    revoked.push_back({{"id", fmt::format("ext-{:04}", i * 20)}, {"versions", {"1.0.0"}}, {"reason", {{"en", "unsafe"}}}});
  }
  return nlohmann::json{{"v", 1}, {"generated", "2026-12-16T00:00:00Z"}, {"plugins", plugins}, {"revoked", revoked}}.dump();
}

template <class Work>
void measure(const char* what, Work work) {
  std::vector<double> samples;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = Clock::now();
    work();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(samples);
  fmt::print("{}: median {:.2f} ms, slowest {:.2f} ms\n", what, samples[samples.size() / 2], samples.back());
}

}  // namespace

int main() {
  const std::string text = generated_index(1000);
  fmt::print("index of 1,000 entries: {} bytes\n", text.size());
  measure("parse (goal < 20 ms)", [&] {
    auto index = quelto::parse_ext_store_index(text);
    if (!index || index->plugins.size() != 1000) std::exit(1);
  });
  measure("parse and choose every entry's version", [&] {
    auto index = quelto::parse_ext_store_index(text);
    if (!index) std::exit(1);
    std::size_t chosen = 0;
    for (const quelto::StorePlugin& plugin : index->plugins) chosen += quelto::pick_store_version(plugin, index->revoked) ? 1 : 0;
    if (chosen != 1000) std::exit(1);
  });
}
