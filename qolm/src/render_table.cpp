/*
 * Turns the dash counts of a delimiter row into column widths that add up to exactly 100 percent.
 * Widths stay integers until printed, and the last column takes what the others left, so rounding
 * leaves no gap.
 */
#include "render_table.h"

#include <algorithm>

namespace qolm {
namespace {

// Widths are counted in thousandths of a percent.
constexpr std::uint64_t kWhole = 100000;

// 33333 is written as 33.333, 50000 as 50 and 5 as 0.005.
void write_width(HtmlOutput& out, std::uint64_t thousandths) {
  out.write_unsigned(thousandths / 1000);
  const auto fraction = static_cast<unsigned>(thousandths % 1000);
  if (fraction == 0) return;
  const char digits[4] = {'.', static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                          static_cast<char>('0' + fraction % 10)};
  out.write(std::string_view(digits, 4));
}

}  // namespace

void write_column_group(HtmlOutput& out, std::span<const std::uint32_t> dashes) {
  if (dashes.empty() || std::ranges::find(dashes, 0u) != dashes.end()) return;
  if (std::ranges::adjacent_find(dashes, std::ranges::not_equal_to{}) == dashes.end()) return;
  std::uint64_t sum = 0;
  for (std::uint32_t count : dashes) sum += count;
  std::uint64_t budget = kWhole;
  out.write("<colgroup data-md-pcw=\"1\">");
  for (std::size_t column = 0; column < dashes.size(); ++column) {
    std::uint64_t width = budget;
    if (column + 1 < dashes.size()) {
      // Rounds to the nearest thousandth: dashes 1 and 2 give 33333, and the last column gets the
      // remaining 66667.
      width = (dashes[column] * kWhole + sum / 2) / sum;
      if (budget > width) {
        budget -= width;
      } else {
        // Rounding up can exhaust the budget early, so one thousandth is kept for the last column.
        width = budget - 1;
        budget = 1;
      }
    }
    out.write("<col data-md-dash=\"");
    out.write_unsigned(dashes[column]);
    out.write("\" style=\"width:");
    write_width(out, width);
    out.write("%\">");
  }
  out.write("</colgroup>\n");
}

}  // namespace qolm
