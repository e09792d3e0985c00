// The column group of a table: widths in proportion to the dashes of its delimiter row.
#pragma once

#include <cstdint>
#include <span>

#include "render_output.h"

namespace qolm {

// Writes `<colgroup data-md-pcw="1">…</colgroup>\n` when every column has dashes and
// not all counts are equal; writes nothing otherwise.
void write_column_group(HtmlOutput& out, std::span<const std::uint32_t> dashes);

}  // namespace qolm
