#include "pages/later_body.h"

#include "renderer/top_level_lines.h"

namespace quelto {

namespace {

// The first place in [from, end) of the HTML, `least` bytes or more after `from`, where a unit may
// end: a line start between top-level elements. `end` when there is none.
std::size_t unit_end(std::string_view html, std::size_t from, std::size_t end, std::size_t least) {
  std::size_t found = end;
  for_each_top_level_line_start(html.substr(from, end - from), [&](std::size_t cut) {
    if (cut < least) return true;
    found = from + cut;
    return false;
  }, BodyMarkup::any);
  return found;
}

}  // namespace

std::optional<LaterBody> later_body(std::string_view html, const PageShape& shape) {
  if (!shape.body_open_end || !shape.body_close) return std::nullopt;
  const auto first = piece_at(html, *shape.body_open_end, *shape.body_close);
  if (!first) return std::nullopt;
  const std::size_t cut = unit_end(html, first->begin, first->end, kFirstScreenBytes);
  if (cut < first->end) {
    return LaterBody{.begin = cut, .end = *shape.body_close, .first_rest = BodyPiece{cut, first->end, first->next}};
  }
  if (first->next >= *shape.body_close) return std::nullopt;
  return LaterBody{.begin = first->next, .end = *shape.body_close};
}

std::vector<BodyPiece> later_pieces(std::string_view html, const LaterBody& later) {
  std::vector<BodyPiece> pieces;
  std::size_t at = later.begin;
  // The first piece's rest is a piece of its own in the page: apart from the screen shown, its layout
  // waits for the viewport like every later piece's.
  if (later.first_rest) {
    pieces.push_back(*later.first_rest);
    at = later.first_rest->next;
  }
  while (const auto piece = piece_at(html, at, later.end)) {
    pieces.push_back(*piece);
    at = piece->next;
  }
  return pieces;
}

LaterRecords later_records(std::string_view html, const LaterBody& later) {
  LaterRecords records;
  const auto add_units = [&](std::size_t from, std::size_t end, bool starts_piece) {
    // A piece's first record is written even when it is empty: it makes the piece.
    for (bool first = true; from < end || (first && starts_piece); first = false) {
      const std::size_t to = unit_end(html, from, end, kLaterUnitBytes);
      records.headers += first && starts_piece ? 'p' : 'u';
      records.headers += std::to_string(to - from);
      records.headers += '\n';
      records.header_ends.push_back(records.headers.size());
      records.units.push_back(html.substr(from, to - from));
      from = to;
    }
  };
  for (const BodyPiece& piece : later_pieces(html, later)) add_units(piece.begin, piece.end, true);
  return records;
}

std::vector<std::string_view> LaterRecords::pieces() const {
  std::vector<std::string_view> all;
  all.reserve(2 * units.size());
  std::size_t header_begin = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    all.push_back(std::string_view(headers).substr(header_begin, header_ends[i] - header_begin));
    all.push_back(units[i]);
    header_begin = header_ends[i];
  }
  return all;
}

}  // namespace quelto
