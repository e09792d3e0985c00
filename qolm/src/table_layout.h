// Table rows: the column alignments and dash counts of the delimiter row, and cell boundaries.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "block_records.h"
#include "qolm.h"

namespace qolm {

struct ColumnLayout {
  std::vector<CellAlign> alignments;
  std::vector<uint32_t> dashes;
};

ColumnLayout read_delimiter_row(std::string_view row, uint32_t columns);

// The cells of a row, as ranges of `row` trimmed of blanks: split at unescaped pipes outside code
// spans and, with `wiki_links`, outside wiki links. A leading or trailing pipe opens or closes the
// row; two adjacent pipes hold an empty cell. Fills `cells` (cleared first), so that one vector
// serves every row of a table.
void split_table_row(std::string_view row, bool wiki_links, std::vector<Span>& cells);

}  // namespace qolm
