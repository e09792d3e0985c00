// Test support: runs the parser and prints its callback stream as one line of text.
// Every run also checks the stream's shape: each leave call names the kind and detail of the
// innermost open block or span, spans never hold a block, and a finished parse leaves nothing open.
//
// Blocks and spans print as <Kind details> ... </Kind>; plain text prints as itself; other text
// kinds print as {Kind:text} (breaks as {SoftBreak}/{HardBreak}, NUL as {NUL}). Consecutive texts of
// one kind are joined first, since the parser may split a run anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qolm.h"

namespace qolm::testing {

inline constexpr uint32_t kSystemFlags = 0x1f7f0c;

struct TraceOptions {
  uint32_t flags = 0;
  // The 1-based number of the enter_block (or text) call that returns abort_value; 0 never.
  int abort_on_enter_block = 0;
  int abort_on_leave_block = 0;
  int abort_on_enter_span = 0;
  int abort_on_leave_span = 0;
  int abort_on_text = 0;
  int abort_value = 7;
  bool keep_document = false;  // print the Document block too
};

struct Trace {
  int result = 0;
  std::string events;
  std::vector<std::string> log;
};

Trace trace(std::string_view markdown, const TraceOptions& options);
// The printed stream for `markdown` under `flags`, without the Document block.
std::string render_trace(std::string_view markdown, uint32_t flags = 0);

struct TraceCase {
  const char* name;
  std::string markdown;
  std::string events;
};

// Expects each case's printed stream; a non-empty `block` (such as "Paragraph") surrounds every
// expected stream.
void expect_traces(const std::vector<TraceCase>& cases, uint32_t flags, std::string_view block = "");

}  // namespace qolm::testing
