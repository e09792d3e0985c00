// Link reference definitions: recognition at the start of a block, the table of the text, lookup
// by folded label, and the budget that bounds how much reference links may expand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emitter.h"

namespace qolm {

// A definition as written: views into the text it was parsed from.
struct ReferenceDefinition {
  std::string_view label;        // line ends included
  std::string_view destination;  // raw: escapes and entities still as written
  std::string_view title;        // raw, line ends kept as "\n"
};

struct ParsedDefinition {
  ReferenceDefinition definition;
  size_t end;  // first byte after the definition's last line (its line end consumed)
};

// One definition at `pos` of `text` (a block's lines joined with "\n"), or nothing.
std::optional<ParsedDefinition> parse_reference_definition(std::string_view text, size_t pos);

// The lookup key of a label: leading whitespace dropped, every other whitespace run (a trailing one
// too) one space, every other character case folded.
std::string fold_label(std::string_view label);

// After "[" at `pos`: the position of the "]" closing a link label (escapes skipped, no inner
// "[", at most 999 characters between), or npos.
size_t scan_label(std::string_view text, size_t pos);

// A link destination at `p`: "<...>" on one line, or a run without spaces or controls whose
// parentheses balance (nesting at most 32 deep). Returns its end and sets `raw`, or npos.
size_t scan_link_destination(std::string_view text, size_t p, std::string_view& raw);
// A link title at `p` in double quotes, single quotes or parentheses: its end and `raw`, or npos.
size_t scan_link_title(std::string_view text, size_t p, std::string_view& raw);

// Whether `label` (without its brackets) can be a link label: at most 999 characters, no unescaped
// bracket, and some non-whitespace.
bool is_valid_label(std::string_view label);

// The definitions' folded labels, destinations and titles are kept one after another in one
// string, and the labels are found through an open-addressing table of indices: a definition
// costs its bytes and about 40 more.
class ReferenceTable {
 public:
  explicit ReferenceTable(size_t text_size);

  // The first definition of a label wins; later ones are never found.
  void add(const ReferenceDefinition& definition);
  bool empty() const { return entries_.empty(); }
  // The index of the definition for a reference link's label, charged against the budget; nothing
  // when unknown or when the budget is spent (logged once through `emitter`).
  std::optional<uint32_t> lookup(std::string_view label, const Emitter& emitter);
  // Its destination and title; the label is the folded one. Valid while no definition is added.
  ReferenceDefinition definition(uint32_t index) const;

 private:
  struct Entry {
    size_t begin;  // of the folded label in bytes_, the destination and the title following
    uint32_t key_length;
    uint32_t destination_length;
    uint32_t title_length;
    uint32_t label_length;  // as written, for the budget
  };
  std::string_view key_of(const Entry& entry) const {
    return std::string_view(bytes_).substr(entry.begin, entry.key_length);
  }
  // The slot holding the entry of `key`, or the empty slot where it would go.
  size_t slot_of(std::string_view key) const;
  void grow_slots();

  std::string bytes_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // entry index + 1, or 0; a power of two, at most half full
  uint64_t budget_;
};

}  // namespace qolm
