/*
 * Works out where inserted text belongs in a rendered document and joins document and insertions
 * into one page. page_shape finds the offsets, page_pieces cuts the document at them into an
 * ordered list of views, and splice_page measures those views and copies them once into a string.
 * The views own nothing, so the document and the inserts must outlive the list.
 */
#include "pages/page_splice.h"

#include <algorithm>
#include <array>

#include "renderer/html_text.h"

namespace quelto {

namespace {

constexpr std::string_view kWrapStart = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\">";
constexpr std::string_view kWrapMiddle = "</head><body>";
constexpr std::string_view kWrapEnd = "</body></html>";

}  // namespace

PageShape page_shape(std::string_view html) {
  PageShape shape;
  if (const std::size_t at = html.find("</head>"); at != std::string_view::npos) shape.head_close = at;
  shape.body_open_end = body_content_start(html);
  if (const std::size_t at = html.rfind("</body>"); at != std::string_view::npos) shape.body_close = at;
  return shape;
}

std::vector<std::string_view> page_pieces(std::string_view html, const PageShape& shape, const PageInserts& inserts) {
  if (!shape.head_close && !shape.body_close)
    return {kWrapStart, inserts.head_end, kWrapMiddle, inserts.body_start, html, inserts.body_end, kWrapEnd};

  struct Insertion {
    std::optional<std::size_t> at;
    std::string_view text;
    std::size_t resume_at = 0;  // where the document goes on after the text: past a left-out part
  };
  const std::optional<std::size_t> later = shape.body_close ? shape.later_body : std::nullopt;
  // At one offset the body start comes first: it is placed after its start tag, the others before
  // their closing tags.
  std::array<Insertion, 4> insertions = {{
      {shape.body_open_end, inserts.body_start},
      {shape.head_close, inserts.head_end},
      {later, inserts.later_body, shape.body_close.value_or(0)},
      {shape.body_close, inserts.body_end},
  }};
  // Missing offsets sort as 0 and are skipped below; stability keeps the array's order where two
  // offsets are equal.
  std::stable_sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) {
    return a.at.value_or(0) < b.at.value_or(0);
  });

  std::vector<std::string_view> pieces;
  pieces.reserve(2 * insertions.size() + 1);
  std::size_t placed = 0;
  for (const Insertion& insertion : insertions) {
    if (!insertion.at) continue;
    pieces.push_back(html.substr(placed, *insertion.at - placed));
    pieces.push_back(insertion.text);
    // With later_body at 500 and body_close at 900, the document is taken up to 500, then placed
    // jumps to 900, so the body_end step adds an empty view and its text, and the closing tag
    // follows from 900.
    placed = std::max(*insertion.at, insertion.resume_at);
  }
  pieces.push_back(html.substr(placed));
  return pieces;
}

std::string splice_page(std::string_view html, const PageShape& shape, const PageInserts& inserts) {
  const std::vector<std::string_view> pieces = page_pieces(html, shape, inserts);
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string page;
  page.reserve(size);
  for (const std::string_view piece : pieces) page += piece;
  return page;
}

}  // namespace quelto
