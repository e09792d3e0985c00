#pragma once
// A large document's page shows its first screen at once. The page carries the start of the body, a
// little of its first piece; the body's later part follows as a stream of small units, each a run of
// whole top-level elements, which the page puts in one at a time between its other work.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/page_splice.h"
#include "renderer/chunks.h"

namespace quelto {

// Body the page carries, at the least, before its later part: a screen's worth and more.
inline constexpr std::size_t kFirstScreenBytes = 16 * 1024;
// A unit of the later part holds this much at the least, where the markup lets it end; one element
// longer than that is one unit.
inline constexpr std::size_t kLaterUnitBytes = 8 * 1024;

// Where the later part of a body cut into pieces begins, up to the body's end. When it begins inside
// the first piece, `first_rest` is the rest of that piece: the page closes the piece's element where
// the part is left out, and the rest comes as a piece of its own.
struct LaterBody {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::optional<BodyPiece> first_rest;
};

// None for a body not cut into pieces, or too short to leave anything for later.
std::optional<LaterBody> later_body(std::string_view html, const PageShape& shape);

// The pieces of the later part, in order: the first piece's rest (when the part begins inside it)
// and every piece after.
std::vector<BodyPiece> later_pieces(std::string_view html, const LaterBody& later);

// A top-level element of the later part: the HTML from its line start to the next element's, or to
// its piece's end (pieces hold whole elements, so no element runs into the next piece's tags). A
// piece holding no element (its raw HTML spelt the pieces' tags) is one empty run.
struct LaterElement {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool starts_piece = false;
};

// The elements of the later part's pieces (`later_pieces`), in order: the one walk that finds where
// its top-level elements begin.
void for_each_later_element(std::string_view html, std::span<const BodyPiece> pieces,
                            const std::function<void(const LaterElement&)>& on_element);

// The later part as the page takes it in: records of a header line and then that many bytes of HTML,
// "p<bytes>\n" for a unit that starts a piece, "u<bytes>\n" for one that goes on in it. `pieces()`
// views `headers` and the document, in order.
struct LaterRecords {
  std::string headers;
  std::vector<std::size_t> header_ends;  // in `headers`, one a record
  std::vector<std::string_view> parts;   // of the document, in order
  std::vector<std::size_t> part_ends;    // in `parts`, one a record: a record's bytes may lie apart

  // A record: `header` (its line, the line feed included), then the bytes of `record_parts`.
  void add(std::string_view header, std::span<const std::string_view> record_parts);
  std::vector<std::string_view> pieces() const;
};

LaterRecords later_records(std::string_view html, const LaterBody& later);

}  // namespace quelto
