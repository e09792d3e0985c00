#include "pages/page_splice.h"

#include <algorithm>
#include <array>

#include "renderer/html_text.h"

namespace quelto {

namespace {

constexpr std::string_view kWrapStart = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\">";

std::string wrap_fragment(std::string_view html, const PageInserts& inserts) {
  std::string page;
  page.reserve(html.size() + inserts.head_end.size() + inserts.body_start.size() + inserts.body_end.size() + 96);
  page += kWrapStart;
  page += inserts.head_end;
  page += "</head><body>";
  page += inserts.body_start;
  page += html;
  page += inserts.body_end;
  page += "</body></html>";
  return page;
}

}  // namespace

PageShape page_shape(std::string_view html) {
  PageShape shape;
  if (const std::size_t at = html.find("</head>"); at != std::string_view::npos) shape.head_close = at;
  shape.body_open_end = body_content_start(html);
  if (const std::size_t at = html.rfind("</body>"); at != std::string_view::npos) shape.body_close = at;
  return shape;
}

std::string splice_page(std::string_view html, const PageShape& shape, const PageInserts& inserts) {
  if (!shape.head_close && !shape.body_close) return wrap_fragment(html, inserts);

  struct Insertion {
    std::optional<std::size_t> at;
    const std::string* text;
  };
  // At one offset the body start comes first: it is placed after its start tag, the others before
  // their closing tags.
  std::array<Insertion, 3> insertions = {{
      {shape.body_open_end, &inserts.body_start},
      {shape.head_close, &inserts.head_end},
      {shape.body_close, &inserts.body_end},
  }};
  std::stable_sort(insertions.begin(), insertions.end(), [](const Insertion& a, const Insertion& b) {
    return a.at.value_or(0) < b.at.value_or(0);
  });

  std::size_t size = html.size();
  for (const Insertion& insertion : insertions) {
    if (insertion.at) size += insertion.text->size();
  }
  std::string page;
  page.reserve(size);
  std::size_t copied = 0;
  for (const Insertion& insertion : insertions) {
    if (!insertion.at) continue;
    page.append(html, copied, *insertion.at - copied);
    page += *insertion.text;
    copied = *insertion.at;
  }
  page.append(html, copied);
  return page;
}

}  // namespace quelto
