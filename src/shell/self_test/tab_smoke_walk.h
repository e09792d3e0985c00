#pragma once
// The course the unattended tab self-test must take, checked as it happens: tabs 2, 3 and 2
// activated, a resize the pages see, then tab 2 closed leaving two views with the first active.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quelto::smoke {

class AutoWalkCheck {
 public:
  enum class Verdict { pending, passed, failed };

  // Tab numbers as the log shows them (1-based).
  void activated(std::size_t tab);
  void resized();
  // A page's status report ("i:1 a:2 f:1 v:1 w:1000 k:3").
  void page_reported(std::string_view status);
  void closed(std::size_t tab, std::size_t remaining, std::size_t active);

  Verdict verdict() const;
  // What went wrong, or what the walk is still waiting for.
  std::string reason() const;

 private:
  void fail(std::string reason);
  std::string awaited() const;

  std::size_t activations_ = 0;
  bool resized_ = false;
  std::optional<std::string> width_before_;
  bool width_changed_ = false;
  bool closed_ = false;
  std::string reason_;
};

}  // namespace quelto::smoke
