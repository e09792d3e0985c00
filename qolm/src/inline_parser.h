// The inline pass: finds the spans of one leaf block's content and reports them with the text
// between them.
#pragma once

#include <memory>

#include "emitter.h"
#include "line_join.h"
#include "references.h"

namespace qolm {

class InlineParser {
 public:
  InlineParser(Emitter& emitter, ReferenceTable& references);
  ~InlineParser();
  InlineParser(const InlineParser&) = delete;
  InlineParser& operator=(const InlineParser&) = delete;

  // Analyses and reports the content (a paragraph's lines, a heading, a table cell).
  void report(const JoinedLines& content);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qolm
