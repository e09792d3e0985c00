/*
 * Checks the plausibility tests for downloaded Pele and Mermaid scripts. Two helpers build filler
 * bodies of an exact size with the markers at chosen places, so each limit is tried on both sides;
 * the real Mermaid bundle then shows that the limits fit an actual file.
 */
#include "engines/engine_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

namespace quelto {
namespace {

constexpr std::string_view kPeleBanner = "/*! Pele ";
constexpr std::string_view kPeleOpen = ";var pele=(()=>{";
constexpr std::string_view kPeleClose = "})();";
constexpr std::string_view kMermaidBanner = "\"use strict\";var __esbuild_esm_mermaid_nm";
constexpr std::string_view kMermaidClose =
    "globalThis[\"mermaid\"] = "
    "globalThis.__esbuild_esm_mermaid_nm[\"mermaid\"].default;";

// A Pele body of `size` bytes with the opening marker at `open_at` and
// `after_close` bytes after the closing one.
std::string pele(std::size_t size, std::size_t open_at = 100, std::size_t after_close = 0) {
  std::string body(size, 'x');
  body.replace(0, kPeleBanner.size(), kPeleBanner);
  body.replace(open_at, kPeleOpen.size(), kPeleOpen);
  // Replacing equal lengths keeps the body at its size. The size must cover the marker and
  // after_close, or the unsigned subtraction wraps around.
  body.replace(size - after_close - kPeleClose.size(), kPeleClose.size(), kPeleClose);
  return body;
}

std::string mermaid(std::size_t size, std::size_t after_close) {
  std::string body(size, 'x');
  body.replace(0, kMermaidBanner.size(), kMermaidBanner);
  body.replace(size - after_close - kMermaidClose.size(), kMermaidClose.size(), kMermaidClose);
  return body;
}

TEST(EngineChecks, PeleWindowsAreExactAtTheirBounds) {
  EXPECT_FALSE(validate_pele(pele(599'999)));
  EXPECT_TRUE(validate_pele(pele(600'000)));
  // The opening marker is 16 bytes long: at 496 it ends at byte 512 and passes, at 497 it ends one
  // byte too late.
  EXPECT_TRUE(validate_pele(pele(600'000, 496)));
  EXPECT_FALSE(validate_pele(pele(600'000, 497)));
  // The closing marker has 5 bytes, so 59 more make 64 and pass, while 60 make 65 and fail.
  EXPECT_TRUE(validate_pele(pele(600'000, 100, 59)));
  EXPECT_FALSE(validate_pele(pele(600'000, 100, 60)));
  std::string unbannered = pele(600'000);
  // The banner must stand at the very first byte.
  unbannered[0] = ' ';
  EXPECT_FALSE(validate_pele(unbannered));
}

TEST(EngineChecks, MermaidClosingAssignmentMustEndTheFile) {
  // The closing assignment is 79 bytes long, so 121 more make 200, the most that passes. The size
  // limit is tried separately with one byte under two million.
  EXPECT_TRUE(validate_mermaid(mermaid(2'000'000, 121)));
  EXPECT_FALSE(validate_mermaid(mermaid(2'000'000, 122)));
  EXPECT_FALSE(validate_mermaid(mermaid(1'999'999, 0)));
  EXPECT_FALSE(validate_mermaid(std::string(3'000'000, 'x')));  // an error page padded out
}

TEST(EngineChecks, TheRealMermaidBundlePasses) {
  const std::string bundle =
      testing::read_file(QUELTO_FIXTURES_DIR "/../../ui/node_modules/mermaid/dist/mermaid.min.js");
  EXPECT_TRUE(validate_mermaid(bundle));
  EXPECT_FALSE(validate_mermaid(bundle.substr(0, bundle.size() / 2)));  // cut mid-body
}

}  // namespace
}  // namespace quelto
