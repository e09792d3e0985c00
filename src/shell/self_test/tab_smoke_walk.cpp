/*
 * Follows the unattended walk as a small state machine fed with activations, a resize, page
 * reports and a close. A step out of order records a failure, and the verdict is read from the
 * recorded state at any time.
 */
#include "shell/self_test/tab_smoke_walk.h"

#include <fmt/format.h>

#include <array>

namespace quelto::smoke {
namespace {

// activations_ counts the steps done and so is the position of the next expected tab here.
constexpr std::array<std::size_t, 3> kActivations{2, 3, 2};

// The "w:" figure of a status report.
std::optional<std::string> reported_width(std::string_view status) {
  const std::size_t at = status.find(" w:");
  if (at == std::string_view::npos) return std::nullopt;
  // Skips the three characters of " w:"; the sample report in the header yields "1000".
  const std::string_view rest = status.substr(at + 3);
  return std::string(rest.substr(0, rest.find(' ')));
}

}  // namespace

void AutoWalkCheck::fail(std::string reason) {
  // The first failure is kept, since later ones may only follow from it.
  if (reason_.empty()) reason_ = std::move(reason);
}

void AutoWalkCheck::activated(std::size_t tab) {
  // The count is tested first, which keeps the array access in range.
  if (activations_ >= kActivations.size() || resized_ || kActivations[activations_] != tab) {
    fail(fmt::format("unexpected activation of tab {}", tab));
    return;
  }
  ++activations_;
}

void AutoWalkCheck::resized() {
  if (activations_ < kActivations.size()) fail("resized before the tabs were walked");
  resized_ = true;
}

void AutoWalkCheck::page_reported(std::string_view status) {
  const auto width = reported_width(status);
  if (!width) return;
  // The last width before the resize is the reference. Widths are compared as text, and one
  // differing report, "800" after "1000", is enough for good.
  if (!resized_) {
    width_before_ = width;
  } else if (width_before_ && *width != *width_before_) {
    width_changed_ = true;
  }
}

void AutoWalkCheck::closed(std::size_t tab, std::size_t remaining, std::size_t active) {
  if (!resized_ || closed_ || tab != 2 || remaining != 2 || active != 1) {
    fail(fmt::format("unexpected close of tab {} leaving {} with tab {} active", tab, remaining, active));
  }
  closed_ = true;
}

std::string AutoWalkCheck::awaited() const {
  if (activations_ < kActivations.size()) return fmt::format("activation of tab {}", kActivations[activations_]);
  if (!resized_) return "the resize";
  if (!closed_) return "the close of tab 2";
  return "a page reporting its new width";
}

std::string AutoWalkCheck::reason() const { return reason_.empty() ? "waiting for " + awaited() : reason_; }

AutoWalkCheck::Verdict AutoWalkCheck::verdict() const {
  // A failure outranks completion, so closed_ may be set even by a wrong close.
  if (!reason_.empty()) return Verdict::failed;
  return closed_ && width_changed_ ? Verdict::passed : Verdict::pending;
}

}  // namespace quelto::smoke
