// Wraps the caller's callback record: reports blocks, spans and texts, and turns the first non-zero
// callback result into an abort after which nothing more is reported.
#pragma once

#include <cstdint>
#include <string_view>

#include "qolm.h"

namespace qolm {

class Emitter {
 public:
  Emitter(const MarkdownParser& parser, void* userdata) : parser_(parser), userdata_(userdata) {}

  // Inline: a document of many small blocks makes these the engine's most frequent calls.
  void enter_block(BlockType kind, const void* detail) {
    if (!aborted()) check(parser_.enter_block(kind, detail, userdata_), "Aborted from enter_block() callback.");
  }
  void leave_block(BlockType kind, const void* detail) {
    if (!aborted()) check(parser_.leave_block(kind, detail, userdata_), "Aborted from leave_block() callback.");
  }
  void enter_span(SpanType kind, const void* detail) {
    if (!aborted()) check(parser_.enter_span(kind, detail, userdata_), "Aborted from enter_span() callback.");
  }
  void leave_span(SpanType kind, const void* detail) {
    if (!aborted()) check(parser_.leave_span(kind, detail, userdata_), "Aborted from leave_span() callback.");
  }
  void text(TextType kind, std::string_view data) {
    if (aborted() || data.empty()) return;
    check(parser_.text(kind, data.data(), static_cast<uint32_t>(data.size()), userdata_),
          "Aborted from text() callback.");
  }
  // Plain or code text whose NUL bytes are reported as NulChar; with CollapseSpaces, runs of
  // blanks in plain text shrink to one space.
  void content(TextType kind, std::string_view data);
  // A verbatim block's line text: NUL bytes reported as NulChar, nothing collapsed.
  void verbatim(TextType kind, std::string_view data) {
    if (document_has_nul_) {
      report_runs(kind, data, false);
    } else {
      text(kind, data);
    }
  }
  // `count` columns of indentation as spaces, in chunks of at most 16.
  void indentation(TextType kind, uint32_t count);
  void log(const char* message) const;
  // The document every reported text is taken from: when it holds no NUL byte, no text is
  // searched for one again.
  void set_document(std::string_view document) { document_has_nul_ = document.find('\0') != std::string_view::npos; }

  bool aborted() const { return result_ != 0; }
  int result() const { return result_; }
  uint32_t flags() const { return parser_.flags; }

 private:
  void check(int result, const char* message) {
    if (result != 0) abort_with(result, message);
  }
  void abort_with(int result, const char* message);
  void forward_log(const char* message) const;
  void report_runs(TextType kind, std::string_view data, bool collapse);

  const MarkdownParser parser_;  // a copy: every call reaches its callback without an extra load
  void* userdata_;
  int result_ = 0;
  bool document_has_nul_ = true;
};

}  // namespace qolm
