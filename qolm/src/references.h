// Link reference definitions: recognition at the start of a block, the table of the text, lookup
// by folded label, and the budget that bounds how much reference links may expand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emitter.h"

namespace qolm {

struct ReferenceDefinition {
  std::string label;        // line ends turned into spaces
  std::string destination;  // raw: escapes and entities still as written
  std::string title;        // raw, line ends kept as "\n"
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

class ReferenceTable {
 public:
  explicit ReferenceTable(size_t text_size);

  // The first definition of a label wins; later ones are never found.
  void add(ReferenceDefinition definition);
  bool empty() const { return definitions_.empty(); }
  // The index of the definition for a reference link's label, charged against the budget; nothing
  // when unknown or when the budget is spent (logged once through `emitter`).
  std::optional<uint32_t> lookup(std::string_view label, const Emitter& emitter);
  const ReferenceDefinition& definition(uint32_t index) const { return definitions_[index]; }

 private:
  std::vector<ReferenceDefinition> definitions_;
  std::unordered_map<std::string, size_t> by_label_;
  uint64_t budget_;
};

}  // namespace qolm
