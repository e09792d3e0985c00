#include "text/body_cuts.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace quelto {
namespace {

// Bodies are decoded a piece of about this size at a time while the cut is looked for.
constexpr std::size_t piece = 64 * 1024;

// Whether `body` may be cut at `at`: its start, or after a unit no sequence of the encoding continues
// with. In gb18030 that is a byte below 0x30 or 0x7F (a byte from 0x30 up may be the second or last
// of a sequence); in UTF-8 any ASCII byte; in UTF-16 an ASCII code unit.
bool is_cut(LegacyEncoding encoding, std::string_view body, std::size_t at) {
  if (at == 0) return true;
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(body[index]); };
  switch (encoding) {
    case LegacyEncoding::gb18030:
      return byte(at - 1) < 0x30 || byte(at - 1) == 0x7F;
    case LegacyEncoding::utf8:
      return byte(at - 1) < 0x80;
    case LegacyEncoding::utf16_big_endian:
      return at % 2 == 0 && byte(at - 2) == 0 && byte(at - 1) < 0x80;
    case LegacyEncoding::utf16_little_endian:
      return at % 2 == 0 && byte(at - 1) == 0 && byte(at - 2) < 0x80;
  }
  return false;
}

std::size_t text_size(LegacyEncoding encoding, std::string_view body, std::size_t from, std::size_t to) {
  return decode_in(encoding, body.substr(from, to - from)).size();
}

// The cuts strictly between `from` and `to`.
std::vector<std::size_t> cuts_between(LegacyEncoding encoding, std::string_view body, std::size_t from, std::size_t to) {
  std::vector<std::size_t> cuts;
  for (std::size_t at = from + 1; at < to; ++at)
    if (is_cut(encoding, body, at)) cuts.push_back(at);
  return cuts;
}

}  // namespace

KeptPart kept_start(LegacyEncoding encoding, std::string_view body, std::size_t limit) {
  KeptPart kept;
  while (kept.bytes < body.size()) {
    std::size_t end = std::min(body.size(), kept.bytes + piece);
    while (end < body.size() && !is_cut(encoding, body, end)) ++end;
    const std::size_t size = text_size(encoding, body, kept.bytes, end);
    if (kept.text + size <= limit && is_cut(encoding, body, end)) {
      kept = {end, kept.text + size};
      continue;
    }
    // The cut lies in this piece: the text before a cut only grows with it.
    const auto cuts = cuts_between(encoding, body, kept.bytes, end);
    const auto fits = std::ranges::partition_point(
        cuts, [&](std::size_t cut) { return kept.text + text_size(encoding, body, kept.bytes, cut) <= limit; });
    if (fits != cuts.begin()) {
      const std::size_t cut = *std::prev(fits);
      kept = {cut, kept.text + text_size(encoding, body, kept.bytes, cut)};
    }
    break;
  }
  return kept;
}

KeptPart kept_end(LegacyEncoding encoding, std::string_view body, std::size_t from, std::size_t limit) {
  std::size_t start = body.size();  // where the kept end begins; the body's end needs no cut
  std::size_t text = 0;
  while (start > from) {
    std::size_t begin = start - std::min(piece, start - from);
    while (begin > from && !is_cut(encoding, body, begin)) --begin;
    const std::size_t size = text_size(encoding, body, begin, start);
    if (text + size <= limit && is_cut(encoding, body, begin)) {
      start = begin;
      text += size;
      continue;
    }
    // The text after a cut only shrinks as the cut moves on: the first cut that fits.
    const auto cuts = cuts_between(encoding, body, begin, start);
    const auto fits = std::ranges::partition_point(
        cuts, [&](std::size_t cut) { return text + text_size(encoding, body, cut, start) > limit; });
    if (fits != cuts.end()) {
      text += text_size(encoding, body, *fits, start);
      start = *fits;
    }
    break;
  }
  return {body.size() - start, text};
}

std::vector<std::size_t> line_starts(LegacyEncoding encoding, std::string_view body) {
  const bool utf16 = encoding == LegacyEncoding::utf16_big_endian || encoding == LegacyEncoding::utf16_little_endian;
  const std::size_t step = utf16 ? 2 : 1;
  const std::size_t newline_at = encoding == LegacyEncoding::utf16_big_endian ? 1 : 0;  // its byte in a unit
  std::vector<std::size_t> starts{0};
  for (std::size_t at = 0; at + step <= body.size(); at += step) {
    if (body[at + newline_at] == '\n' && (!utf16 || body[at + 1 - newline_at] == 0)) starts.push_back(at + step);
  }
  if (starts.back() != body.size()) starts.push_back(body.size());
  return starts;
}

}  // namespace quelto
