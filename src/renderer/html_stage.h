#pragma once
// The passes over the engine's HTML take it piece by piece, as the engine writes it: each piece is
// read while it is still in the cache, and no pass reads the whole document from memory again.
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// One pass over HTML that arrives in pieces. `feed` appends to `out` what the pass has settled of
// the HTML fed so far; `finish` appends the rest, once all of it was fed. Whatever the cuts between
// the pieces, the result is the same.
class HtmlStage {
 public:
  virtual ~HtmlStage() = default;
  virtual void feed(std::string_view piece, std::string& out) = 0;
  virtual void finish(std::string& out) = 0;
};

// Stages run one after another: what one settles is fed to the next, and the last writes `out`.
//
// Invariant: between calls every buffer between two stages is empty.
class HtmlStages {
 public:
  explicit HtmlStages(std::vector<HtmlStage*> stages);

  void feed(std::string_view piece, std::string& out) { pass_on(0, piece, out); }
  void finish(std::string& out);

 private:
  // Feeds `piece` to stage `first` and what it settles through the stages after it.
  void pass_on(std::size_t first, std::string_view piece, std::string& out);

  std::vector<HtmlStage*> stages_;
  std::vector<std::string> between_;  // [k]: what stage k settled for stage k + 1
};

// The bytes a stage holds back: the end of the HTML so far, whose meaning the bytes still to come
// decide (a marker, a tag or a reference cut off by a piece's end). A stage settles what it can of
// the held bytes and a new piece together and holds the rest.
//
// Invariant: the held bytes are retried only once they have doubled since the last try, so that a
// long wait (an unclosed tag of raw HTML) costs a few passes over them, not one per piece.
class HeldHtml {
 public:
  // `settle(input, more_follows)` appends the settled part of `input` to the stage's output and
  // returns its length; without `more_follows` it settles all of it.
  template <typename Settle>
  void feed(std::string_view piece, Settle&& settle) {
    if (held_.empty()) {
      held_.assign(piece.substr(settle(piece, true)));
    } else {
      held_.append(piece);
      if (held_.size() < retry_size_) return;
      held_.erase(0, settle(std::string_view(held_), true));
    }
    retry_size_ = 2 * held_.size();
    assert(held_.empty() || held_.size() < retry_size_);
  }

  template <typename Settle>
  void finish(Settle&& settle) {
    settle(std::string_view(held_), false);
    held_.clear();
  }

 private:
  std::string held_;
  std::size_t retry_size_ = 0;
};

// Where a `needle` cut off by the end of `html` may begin: the first offset at or after `from` from
// which the rest of `html` starts the needle, or the end.
std::size_t cut_needle_start(std::string_view html, std::size_t from, std::string_view needle);

}  // namespace quelto
