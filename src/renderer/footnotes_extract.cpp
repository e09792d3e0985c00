#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cassert>
#include <optional>

#include "renderer/footnotes.h"
#include "renderer/line_scan.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

bool is_label_char(UChar32 c) {
  if (c == '-' || c == '_') return true;
  if (c < 0) return false;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  const bool numeric = category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
  return numeric || u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool is_valid_label(std::string_view label) {
  if (label.empty()) return false;
  for (int32_t i = 0; i < static_cast<int32_t>(label.size());) {
    UChar32 c;
    U8_NEXT(label.data(), i, static_cast<int32_t>(label.size()), c);
    if (!is_label_char(c)) return false;
  }
  return true;
}

// "[^label]: content" at the very start of the line.
std::optional<Footnote> parse_definition(std::string_view line) {
  if (!line.starts_with("[^")) return std::nullopt;
  const std::size_t close = line.find("]:", 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view label = line.substr(2, close - 2);
  if (!is_valid_label(label)) return std::nullopt;
  return Footnote{std::string(label), std::string(trim_start_unicode(line.substr(close + 2)))};
}

bool is_continuation(std::string_view line) { return line.starts_with("    ") || line.starts_with('\t'); }

}  // namespace

bool FootnoteDefinitions::take(std::string_view line) {
  if (open_ && is_continuation(line)) {
    open_->content.push_back('\n');
    open_->content.append(trim_start_unicode(line));
    return true;
  }
  close_open();
  // Only a line that starts with white space, "`" or "~" can be a fence line, and only one that
  // starts with "[" a definition: most lines are neither.
  if (line.empty() || (line[0] != '[' && line[0] != '`' && line[0] != '~' && leading_space_length(line) == 0)) {
    return false;
  }
  // Continuation lines are not fence lines; every other line is.
  if (track_code_fence(fence_, trim_start_unicode(line)) || fence_.open) return false;
  open_ = parse_definition(line);
  return open_.has_value();
}

std::vector<Footnote> FootnoteDefinitions::finish() && {
  close_open();
  return std::move(footnotes_);
}

void FootnoteDefinitions::close_open() {
  assert(labels_.size() == footnotes_.size());
  if (!open_) return;
  // The first definition of a label wins; later ones only disappear from the text.
  if (labels_.insert(open_->label).second) footnotes_.push_back(std::move(*open_));
  open_.reset();
}

ExtractedFootnotes extract_footnotes(std::string_view text) {
  FootnoteDefinitions definitions;
  std::string blanked;
  blanked.reserve(text.size());
  SourceLines lines(text);
  while (const std::optional<std::string_view> line = lines.next()) {
    if (!definitions.take(*line)) blanked.append(*line);
    blanked.push_back('\n');
  }
  // A final line feed stays; the split adds none.
  if (!text.ends_with('\n') && !blanked.empty()) blanked.pop_back();
  return {std::move(blanked), std::move(definitions).finish()};
}

}  // namespace quelto
