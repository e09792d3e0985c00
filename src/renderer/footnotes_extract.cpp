#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <unordered_set>

#include "renderer/footnotes.h"
#include "renderer/line_scan.h"
#include "strings/find_text.h"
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

ExtractedFootnotes extract_footnotes(std::string_view text) {
  // Without "[^" there is no definition, and without "\r\n" the lines come back as they are.
  if (find_byte_pair(text, "[^") == std::string_view::npos && find_byte_pair(text, "\r\n") == std::string_view::npos) {
    return {std::string(text), {}};
  }
  const std::vector<std::string_view> lines = split_source_lines(text);
  ExtractedFootnotes result;
  result.text.reserve(text.size());
  std::unordered_set<std::string_view> labels;
  FenceState fence;

  auto emit = [&](std::string_view line) {
    result.text.append(line);
    result.text.push_back('\n');
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const bool fence_line = track_code_fence(fence, trim_start_unicode(line));
    const std::optional<Definition> definition =
        fence_line || fence.open ? std::nullopt : parse_definition(line);
    if (!definition) {
      emit(line);
      continue;
    }
    std::string content(definition->first_content);
    emit({});
    while (i + 1 < lines.size() && is_continuation(lines[i + 1])) {
      content.push_back('\n');
      content.append(trim_start_unicode(lines[++i]));
      emit({});
    }
    // The first definition of a label wins; later ones only disappear from the text.
    if (labels.insert(definition->label).second) {
      result.footnotes.push_back({std::string(definition->label), std::move(content)});
    }
  }
  const bool final_feed = text.ends_with('\n');
  if (!result.text.empty() && !final_feed) result.text.pop_back();
  return result;
}

}  // namespace quelto
