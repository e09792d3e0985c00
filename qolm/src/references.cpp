/*
 * Scans labels, destinations and titles, combines them into whole definitions, and stores the
 * definitions in a hash table keyed by folded label. The scanners work on positions and report
 * failure as npos, so a caller can chain them and give up at the first part that does not match. A
 * parsed definition holds views into the scanned text; adding it to the table copies its bytes,
 * after which the text is no longer needed. Lookups hand out indices and draw on a shared budget,
 * so their order decides which ones are refused once it runs low.
 */
#include "references.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <functional>
#include <utility>

#include "char_class.h"
#include "utf8_encode.h"

namespace qolm {

namespace {

constexpr size_t kMaxLabelCharacters = 999;

// Labels are limited in characters, not bytes: every byte but a UTF-8 continuation byte starts one.
bool starts_character(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
constexpr uint64_t kBudgetCap = 1024 * 1024;

bool is_label_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

size_t skip_spaces_tabs(std::string_view s, size_t p) {
  while (p < s.size() && is_space_or_tab(s[p])) ++p;
  return p;
}

// Spaces and tabs with at most one line end among them.
size_t skip_space_one_line_end(std::string_view s, size_t p) {
  // At most one "\n" is crossed. With a blank line in between, the position stays on the second
  // "\n", where neither a destination nor a title can begin.
  p = skip_spaces_tabs(s, p);
  if (p < s.size() && s[p] == '\n') p = skip_spaces_tabs(s, p + 1);
  return p;
}

}  // namespace

size_t scan_label(std::string_view s, size_t pos) {
  size_t characters = 0;
  for (size_t p = pos + 1; p < s.size() && characters <= kMaxLabelCharacters; ++p) {
    // An escaped pair is stepped over as a whole, so an escaped bracket neither closes the label
    // nor rejects it. It counts as two characters.
    if (s[p] == '\\' && p + 1 < s.size() && is_ascii_punct(s[p + 1])) {
      ++p;
      characters += 2;
    } else if (s[p] == '[') {
      return std::string_view::npos;
    } else if (s[p] == ']') {
      return characters <= kMaxLabelCharacters ? p : std::string_view::npos;
    } else {
      characters += starts_character(s[p]) ? 1 : 0;
    }
  }
  return std::string_view::npos;
}

size_t scan_link_destination(std::string_view s, size_t p, std::string_view& raw) {
  if (p >= s.size()) return std::string_view::npos;
  if (s[p] == '<') {
    // The bracketed form may contain spaces and may be empty: "<>" succeeds with an empty `raw`,
    // while an empty bare run fails below.
    for (size_t q = p + 1; q < s.size(); ++q) {
      if (s[q] == '\\' && q + 1 < s.size() && is_ascii_punct(s[q + 1])) {
        ++q;
      } else if (s[q] == '>') {
        raw = s.substr(p + 1, q - p - 1);
        return q + 1;
      } else if (s[q] == '<' || s[q] == '\n') {
        return std::string_view::npos;
      }
    }
    return std::string_view::npos;
  }
  int depth = 0;
  size_t q = p;
  for (; q < s.size(); ++q) {
    // The cast keeps UTF-8 bytes of 0x80 and above in the run; as negative signed chars they would
    // compare below 0x20 and end it.
    const auto c = static_cast<unsigned char>(s[q]);
    if (c <= 0x20 || c == 0x7F) break;
    if (c == '\\' && q + 1 < s.size() && is_ascii_punct(s[q + 1])) {
      ++q;
    } else if (c == '(') {
      if (++depth > 32) return std::string_view::npos;
    } else if (c == ')') {
      // An unmatched ")" belongs to the surrounding text and ends the run: "a(b)c) x" yields
      // "a(b)c".
      if (depth == 0) break;
      --depth;
    }
  }
  if (q == p || depth != 0) return std::string_view::npos;
  raw = s.substr(p, q - p);
  return q;
}

size_t scan_link_title(std::string_view s, size_t p, std::string_view& raw) {
  if (p >= s.size()) return std::string_view::npos;
  const char open = s[p];
  const char close = open == '(' ? ')' : open;
  if (open != '"' && open != '\'' && open != '(') return std::string_view::npos;
  for (size_t q = p + 1; q < s.size(); ++q) {
    if (s[q] == '\\' && q + 1 < s.size() && is_ascii_punct(s[q + 1])) {
      ++q;
    } else if (s[q] == close) {
      raw = s.substr(p + 1, q - p - 1);
      return q + 1;
    } else if (open == '(' && s[q] == '(') {
      // Inside a parenthesised title an unescaped "(" is an error, not a nested level. The quoted
      // forms accept parentheses freely.
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

namespace {

// The end of the line after `p` when only spaces and tabs remain on it, else npos.
size_t line_rest_blank(std::string_view s, size_t p) {
  p = skip_spaces_tabs(s, p);
  if (p == s.size()) return p;
  return s[p] == '\n' ? p + 1 : std::string_view::npos;
}

}  // namespace

bool is_valid_label(std::string_view label) {
  if (static_cast<size_t>(std::count_if(label.begin(), label.end(), starts_character)) > kMaxLabelCharacters)
    return false;
  bool has_content = false;
  for (size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '\\' && i + 1 < label.size() && is_ascii_punct(label[i + 1])) {
      has_content = true;
      ++i;
    } else if (c == '[' || c == ']') {
      return false;
    } else if (!is_label_space(c)) {
      has_content = true;
    }
  }
  return has_content;
}

std::optional<ParsedDefinition> parse_reference_definition(std::string_view s, size_t pos) {
  if (pos >= s.size() || s[pos] != '[') return std::nullopt;
  const size_t label_end = scan_label(s, pos);
  if (label_end == std::string_view::npos || label_end + 1 >= s.size() || s[label_end + 1] != ':') return std::nullopt;
  const std::string_view label = s.substr(pos + 1, label_end - pos - 1);
  // scan_label accepts empty and blank labels, so this check is what rejects "[]:" and "[ ]:".
  if (!is_valid_label(label)) return std::nullopt;

  std::string_view destination;
  const size_t destination_end = scan_link_destination(s, skip_space_one_line_end(s, label_end + 2), destination);
  if (destination_end == std::string_view::npos) return std::nullopt;

  ParsedDefinition parsed;
  parsed.definition.label = label;
  parsed.definition.destination = destination;
  // Remembered before the title is tried, because it is the fallback when no usable title follows.
  const size_t destination_line_end = line_rest_blank(s, destination_end);

  const size_t title_begin = skip_space_one_line_end(s, destination_end);
  std::string_view title;
  // A title must be separated from the destination: in `<u>"t"` nothing is skipped, so no title is
  // scanned and the trailing text makes the definition fail.
  const size_t title_end =
      title_begin > destination_end ? scan_link_title(s, title_begin, title) : std::string_view::npos;
  const size_t title_line_end = title_end == std::string_view::npos ? title_end : line_rest_blank(s, title_end);
  // The title counts only if its line ends after it. For `[a]: /u`, a line end and `"t" x`, the
  // title is dropped and the definition ends after the first line; with all of it on one line,
  // there is no definition at all.
  if (title_line_end != std::string_view::npos) {
    parsed.definition.title = title;
    parsed.end = title_line_end;
    return parsed;
  }
  if (destination_line_end == std::string_view::npos) return std::nullopt;
  parsed.end = destination_line_end;
  return parsed;
}

// "  Foo \n Bar " becomes "foo bar ": the leading run vanishes, inner and trailing runs shrink to
// one space.
std::string fold_label(std::string_view label) {
  std::string key;
  key.reserve(label.size());
  size_t i = 0;
  while (i < label.size() && is_label_space(label[i])) ++i;
  while (i < label.size()) {
    if (is_label_space(label[i])) {
      while (i < label.size() && is_label_space(label[i])) ++i;
      key += ' ';
      continue;
    }
    const DecodedChar decoded = decode_utf8(label, i);
    // One character can fold to several code points, so the key may grow longer than the label.
    uint32_t folded[3];
    const int count = case_fold(decoded.code_point, folded);
    for (int k = 0; k < count; ++k) append_utf8(key, folded[k]);
    i += decoded.length;
  }
  return key;
}

// A text of 100 bytes gets a budget of 1600; from 64 KiB upwards the cap applies.
ReferenceTable::ReferenceTable(size_t text_size) : budget_(std::min<uint64_t>(16ULL * text_size, kBudgetCap)) {}

size_t ReferenceTable::slot_of(std::string_view key) const {
  // A power of two, at most half full: the probe ends at an empty slot.
  assert(std::has_single_bit(slots_.size()) && 2 * entries_.size() <= slots_.size());
  const size_t mask = slots_.size() - 1;
  // The mask needs a non-empty slot vector, so callers must grow the table or test for entries
  // first. Collisions move on to the next slot and wrap at the end.
  size_t slot = std::hash<std::string_view>{}(key) & mask;
  while (slots_[slot] != 0 && key_of(entries_[slots_[slot] - 1]) != key) slot = (slot + 1) & mask;
  return slot;
}

void ReferenceTable::grow_slots() {
  const size_t size = std::max<size_t>(8, 2 * slots_.size());
  // The old slots are moved out so that slot_of already probes the new, empty vector. Positions
  // depend on the size, so each index is placed afresh by its key.
  const std::vector<uint32_t> old = std::exchange(slots_, std::vector<uint32_t>(size, 0));
  for (const uint32_t index : old) {
    if (index != 0) slots_[slot_of(key_of(entries_[index - 1]))] = index;
  }
}

void ReferenceTable::add(const ReferenceDefinition& definition) {
  // Growing comes before the slot is sought, since it would invalidate the position found. With 8
  // slots, the fifth entry gives 2 * 5 > 8 and doubles them to 16.
  if (2 * (entries_.size() + 1) > slots_.size()) grow_slots();
  const std::string key = fold_label(definition.label);
  const size_t slot = slot_of(key);
  // A duplicate leaves before anything is stored, so it costs no memory.
  if (slots_[slot] != 0) return;
  const auto length = [](std::string_view part) { return static_cast<uint32_t>(part.size()); };
  // `begin` is the size before the appends below, which must follow in this order: key,
  // destination, title.
  entries_.push_back(Entry{bytes_.size(), length(key), length(definition.destination),
                           length(definition.title), length(definition.label)});
  bytes_ += key;
  bytes_ += definition.destination;
  bytes_ += definition.title;
  // The size after the push is the new index plus one, which keeps 0 free to mean an empty slot.
  slots_[slot] = static_cast<uint32_t>(entries_.size());
}

ReferenceDefinition ReferenceTable::definition(uint32_t index) const {
  assert(index < entries_.size());
  const Entry& entry = entries_[index];
  // The folded label, the destination and the title one after another.
  assert(entry.begin + entry.key_length + entry.destination_length + entry.title_length <= bytes_.size());
  const std::string_view bytes(bytes_);
  const size_t destination = entry.begin + entry.key_length;
  return ReferenceDefinition{key_of(entry), bytes.substr(destination, entry.destination_length),
                             bytes.substr(destination + entry.destination_length, entry.title_length)};
}

std::optional<uint32_t> ReferenceTable::lookup(std::string_view label, const Emitter& emitter) {
  // A spent budget ends every later lookup here, which also keeps the message below from being
  // logged twice.
  if (budget_ == 0 || entries_.empty()) return std::nullopt;
  const uint32_t index = slots_[slot_of(fold_label(label))];
  if (index == 0) return std::nullopt;
  const Entry& entry = entries_[index - 1];
  const uint64_t cost = uint64_t{entry.label_length} + entry.title_length + entry.destination_length;
  // A cost equal to the budget is refused too, so the subtraction below can neither wrap around
  // nor reach zero.
  if (cost >= budget_) {
    emitter.log("Too many link reference definition instantiations.");
    budget_ = 0;
    return std::nullopt;
  }
  budget_ -= cost;
  return index - 1;
}

}  // namespace qolm
