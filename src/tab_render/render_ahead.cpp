#include "tab_render/render_ahead.h"

#include <utility>

#include "pages/later_body.h"
#include "pages/page_splice.h"
#include "platform/thread_priority.h"
#include "text/read_text.h"

namespace quelto {

DocumentRender read_and_render(const std::filesystem::path& document,
                               const std::function<bool(std::string_view)>& before_render) {
  // Taken before the read: a change between the two leaves the stamp older than the text, which a
  // page comparing stamps then takes for a change.
  auto stamp = file_stamp(document);
  auto text = read_text_fallback(document);
  if (!text) return {.text = std::nullopt, .html = std::unexpected(text.error())};
  if (before_render && before_render(*text)) platform::lower_this_thread_priority();
  RenderResult html = render_markdown_str(*text);
  return {.text = std::move(*text), .html = std::move(html), .stamp = stamp};
}

std::optional<std::string> large_document_head(std::string_view text) {
  // Below this a document renders in well under a second: its page waits for the whole.
  constexpr std::size_t kHeadFromBytes = 8 * 1024 * 1024;
  // The beginning rendered: the first screen and more, enough for the first pieces the page is cut in.
  constexpr std::size_t kHeadBytes = 1024 * 1024;
  if (text.size() < kHeadFromBytes) return std::nullopt;
  RenderResult head = render_head(text, kHeadBytes);
  // A head with no later part would be served as if it were the whole document.
  if (!head || !later_body(*head, page_shape(*head))) return std::nullopt;
  return std::move(*head);
}

namespace {

std::filesystem::file_time_type modified_time(const std::filesystem::path& document) {
  std::error_code error;
  return std::filesystem::last_write_time(document, error);
}

// The whole render, which fulfils `head` on its way; a render that ends without (a file not read,
// an exception) breaks it.
DocumentRender read_and_render_ahead(const std::filesystem::path& document,
                                     std::promise<std::optional<std::string>> head) {
  return read_and_render(document, [&head](std::string_view text) {
    std::optional<std::string> beginning = large_document_head(text);
    const bool served = beginning.has_value();
    head.set_value(std::move(beginning));
    return served;
  });
}

}  // namespace

RenderAhead::RenderAhead(std::filesystem::path document)
    : document_(std::move(document)), modified_(modified_time(document_)) {
  std::promise<std::optional<std::string>> head;
  head_ = head.get_future();
  render_ = std::async(std::launch::async, read_and_render_ahead, document_, std::move(head));
}

bool RenderAhead::still_the_document(const std::filesystem::path& document) const {
  return document == document_ && modified_time(document_) == modified_;
}

DocumentRender RenderAhead::take(const std::filesystem::path& document) {
  if (!render_.valid() || document != document_) return read_and_render(document);
  DocumentRender early = render_.get();
  if (still_the_document(document)) return early;
  return read_and_render(document);
}

std::optional<std::string> RenderAhead::take_head(const std::filesystem::path& document) {
  if (!head_.valid() || !still_the_document(document)) return std::nullopt;
  try {
    return head_.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the render ended without reading the document
  }
}

}  // namespace quelto
