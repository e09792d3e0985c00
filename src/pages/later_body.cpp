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

void for_each_later_element(std::string_view html, std::span<const BodyPiece> pieces,
                            const std::function<void(const LaterElement&)>& on_element) {
  for (const BodyPiece& piece : pieces) {
    LaterElement element{.begin = piece.begin, .end = piece.end, .starts_piece = true};
    for_each_top_level_line_start(html.substr(piece.begin, piece.end - piece.begin), [&](std::size_t cut) {
      element.end = piece.begin + cut;
      on_element(element);
      element = {.begin = element.end, .end = piece.end};
      return true;
    }, BodyMarkup::any);
    on_element(element);
  }
}

LaterRecords later_records(std::string_view html, const LaterBody& later) {
  LaterRecords records;
  std::optional<LaterElement> record;  // the elements of the record being made: where it begins and ends
  const auto add_record = [&] {
    const std::string_view bytes = html.substr(record->begin, record->end - record->begin);
    const std::string header = (record->starts_piece ? 'p' : 'u') + std::to_string(bytes.size()) + '\n';
    records.add(header, std::span(&bytes, 1));
  };
  // A record holds kLaterUnitBytes at the least, where an element ends; a piece's first record is
  // written even when it is empty: it makes the piece.
  for_each_later_element(html, later_pieces(html, later), [&](const LaterElement& element) {
    if (record && (element.starts_piece || element.begin - record->begin >= kLaterUnitBytes)) {
      add_record();
      record.reset();
    }
    if (!record) record = element;
    record->end = element.end;
  });
  if (record) add_record();
  return records;
}

void LaterRecords::add(std::string_view header, std::span<const std::string_view> record_parts) {
  headers += header;
  header_ends.push_back(headers.size());
  parts.insert(parts.end(), record_parts.begin(), record_parts.end());
  part_ends.push_back(parts.size());
}

std::vector<std::string_view> LaterRecords::pieces() const {
  std::vector<std::string_view> all;
  all.reserve(header_ends.size() + parts.size());
  std::size_t header_begin = 0;
  std::size_t part_begin = 0;
  for (std::size_t i = 0; i < header_ends.size(); ++i) {
    all.push_back(std::string_view(headers).substr(header_begin, header_ends[i] - header_begin));
    all.insert(all.end(), parts.begin() + static_cast<std::ptrdiff_t>(part_begin),
               parts.begin() + static_cast<std::ptrdiff_t>(part_ends[i]));
    header_begin = header_ends[i];
    part_begin = part_ends[i];
  }
  return all;
}

}  // namespace quelto
