#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>

#include "renderer/footnotes.h"
#include "renderer/line_scan.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/unicode_space.h"

namespace quelto {
namespace {

bool is_label_char(UChar32 c) {
  if (c == '-' || c == '_') return true;
  if (c < 0) return false;
  // Labels are mostly ASCII, where the letters and digits are the only alphanumeric characters.
  if (c < 0x80) return is_ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c));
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

struct Definition {
  std::string_view label;
  std::string_view first_content;
};

// "[^label]: content" at the very start of the line.
std::optional<Definition> parse_definition(std::string_view line) {
  if (!line.starts_with("[^")) return std::nullopt;
  const std::size_t close = line.find("]:", 2);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view label = line.substr(2, close - 2);
  if (!is_valid_label(label)) return std::nullopt;
  return Definition{label, trim_start_unicode(line.substr(close + 2))};
}

bool is_continuation(std::string_view line) { return line.starts_with("    ") || line.starts_with('\t'); }

}  // namespace

bool FootnoteDefinitionReader::take_line(std::string_view line) {
  if (open_ && is_continuation(line)) {
    open_->content.push_back('\n');
    open_->content.append(trim_start_unicode(line));
    return true;
  }
  close_open();
  // Only a line that starts with "[^" can be a definition; only one that starts with white space, "`"
  // or "~" can be a fence line. Most lines are neither (or empty).
  const bool bracket = line.starts_with("[^");
  if (line.empty() || (!bracket && line[0] != '`' && line[0] != '~' && static_cast<unsigned char>(line[0]) > ' ' &&
                       static_cast<unsigned char>(line[0]) < 0x80)) {
    return false;
  }
  if (track_code_fence(fence_, trim_start_unicode(line)) || fence_.open || !bracket) return false;
  const std::optional<Definition> definition = parse_definition(line);
  if (!definition) return false;
  open_ = Footnote{std::string(definition->label), std::string(definition->first_content)};
  open_label_ = definition->label;
  return true;
}

std::vector<Footnote> FootnoteDefinitionReader::finish() {
  close_open();
  // The first definition of a label wins; later ones only disappear from the text.
  numbers_.reserve(definitions_.size());
  std::vector<Footnote> footnotes;
  footnotes.reserve(definitions_.size());
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    if (numbers_.insert(labels_[i], footnotes.size() + 1)) footnotes.push_back(std::move(definitions_[i]));
  }
  definitions_.clear();
  labels_.clear();
  return footnotes;
}

void FootnoteDefinitionReader::close_open() {
  if (!open_) return;
  definitions_.push_back(std::move(*open_));
  labels_.push_back(open_label_);
  open_.reset();
}

ExtractedFootnotes extract_footnotes(std::string_view text) {
  FootnoteDefinitionReader definitions;
  TextCopy copy(text, text.size());
  SourceLineCursor lines(text);
  while (const std::optional<std::string_view> line = lines.next()) {
    if (lines.carriage_returns()) copy.expect_carriage_returns();
    if (!definitions.take(*line)) continue;
    const auto start = static_cast<std::size_t>(line->data() - text.data());
    copy.copy_to(start);
    copy.skip_to(start + line->size());
  }
  copy.copy_to(text.size());
  return {copy.take(), definitions.finish()};
}

}  // namespace quelto
