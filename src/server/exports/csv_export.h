#pragma once
// A table as a CSV file: UTF-8 with a byte-order mark (spreadsheets then read the text right), rows
// joined by CR LF with no line break after the last.
#include <string>
#include <vector>

namespace quelto {

using CsvRows = std::vector<std::vector<std::string>>;

// A cell holding a comma, a double quote, CR or LF is quoted with its quotes doubled; every other cell
// is written as it is. Rows keep their own number of cells; an empty row is an empty line.
std::string csv_bytes(const CsvRows& rows);

}  // namespace quelto
