/*
 * Holds the less frequent paths of reporting: splitting text at NUL bytes and blanks, writing
 * indentation, and recording an abort. Every piece goes through text(), which ignores empty pieces
 * and does nothing after an abort, so the splitting code need not test for either before each
 * call.
 */
#include "emitter.h"

#include "char_class.h"

namespace qolm {

namespace {

// Only NUL bytes (and, collapsing, blanks) split reported text; the runs between them go out
// whole, and without collapsing a NUL is found with one memchr.
size_t next_split(std::string_view data, size_t from, bool collapse) {
  if (!collapse) return data.find('\0', from);
  for (size_t i = from; i < data.size(); ++i) {
    if (data[i] == '\0' || is_blank_byte(data[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace

void Emitter::abort_with(int result, const char* message) {
  // Set before logging, which is why the message goes to forward_log(): log() is already silent by
  // now.
  result_ = result;
  forward_log(message);
}

void Emitter::content(TextType kind, std::string_view data) {
  report_runs(kind, data, kind == TextType::PlainText && (flags() & ParseFlag::CollapseSpaces) != 0);
}

void Emitter::report_runs(TextType kind, std::string_view data, bool collapse) {
  if (!collapse && !document_has_nul_) {
    text(kind, data);
    return;
  }
  size_t run_start = 0;
  size_t i = next_split(data, 0, collapse);
  while (i != std::string_view::npos && !aborted()) {
    const char c = data[i];
    size_t next = i + 1;
    if (c == '\0') {
      text(kind, data.substr(run_start, i - run_start));
      text(TextType::NulChar, data.substr(i, 1));
      run_start = next;
    } else {
      while (next < data.size() && is_blank_byte(data[next])) ++next;
      // A single space stays inside the current run, so "a b" is one call, while "a", space, tab,
      // "b" goes out as "a", " " and "b". A lone tab is replaced too.
      if (next - i > 1 || c != ' ') {
        text(kind, data.substr(run_start, i - run_start));
        text(kind, " ");
        run_start = next;
      }
    }
    i = next_split(data, next, collapse);
  }
  // The tail after the last split; run_start is at most data.size(), so substr() is valid.
  text(kind, data.substr(run_start));
}

void Emitter::indentation(TextType kind, uint32_t count) {
  static constexpr std::string_view kSpaces = "                ";
  while (count > 0 && !aborted()) {
    // 20 columns go out as 16 and then 4.
    const uint32_t chunk = count < kSpaces.size() ? count : static_cast<uint32_t>(kSpaces.size());
    text(kind, kSpaces.substr(0, chunk));
    count -= chunk;
  }
}

// After an abort the caller hears nothing more, diagnostics included.
void Emitter::log(const char* message) const {
  if (!aborted()) forward_log(message);
}

void Emitter::forward_log(const char* message) const {
  if (parser_.log_message) parser_.log_message(message, userdata_);
}

}  // namespace qolm
