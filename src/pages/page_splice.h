#pragma once
// Where our text goes into a rendered document, and the one pass that puts it there. The document's
// own bytes are copied once, whatever is inserted.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

// The three places of a document that insertions attach to.
struct PageShape {
  std::optional<std::size_t> head_close;     // the first "</head>"
  std::optional<std::size_t> body_open_end;  // just after the ">" of the first "<body"
  std::optional<std::size_t> body_close;     // the last "</body>": a raw HTML block may hold more
  // Where the part of the body that the page takes in later begins; that part, up to `body_close`,
  // is left out of the page. Set only with `body_close`.
  std::optional<std::size_t> later_body;
};

PageShape page_shape(std::string_view html);

// Text to insert, each member in the order it was appended.
struct PageInserts {
  std::string head_end;    // right before the first "</head>"
  std::string body_start;  // right after the body start tag
  std::string body_end;    // right before the last "</body>"
  std::string later_body;  // in place of the body's later part, when the shape leaves it out
};

// The page in order as views of `html`, `inserts` and constant text: what splice_page joins, for
// senders that write the pieces where they stand.
std::vector<std::string_view> page_pieces(std::string_view html, const PageShape& shape, const PageInserts& inserts);

// The document with the insertions placed. Text for a place the document does not have is left
// out, except that a document with neither "</head>" nor "</body>" is wrapped in a minimal page
// whose head and body take all three.
std::string splice_page(std::string_view html, const PageShape& shape, const PageInserts& inserts);

}  // namespace quelto
