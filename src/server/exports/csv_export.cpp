/*
 * Builds the whole file in one string: the mark, then row after row, with each separator written
 * before an item other than the first, so none trails.
 */
#include "server/exports/csv_export.h"

#include <string_view>

namespace quelto {
namespace {

void append_cell(std::string& out, std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (const char c : cell) {
    // Doubling the quote keeps it from ending the cell: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string csv_bytes(const CsvRows& rows) {
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (row > 0) out += "\r\n";
    for (std::size_t cell = 0; cell < rows[row].size(); ++cell) {
      if (cell > 0) out += ',';
      append_cell(out, rows[row][cell]);
    }
  }
  return out;
}

}  // namespace quelto
