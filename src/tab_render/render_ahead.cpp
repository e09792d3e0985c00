#include "tab_render/render_ahead.h"

#include <utility>

#include "text/read_text.h"

namespace quelto {

DocumentRender read_and_render(const std::filesystem::path& document) {
  auto text = read_text_fallback(document);
  if (!text) return {.text = std::nullopt, .html = std::unexpected(text.error())};
  RenderResult html = render_markdown_str(*text);
  return {.text = std::move(*text), .html = std::move(html)};
}

namespace {

std::filesystem::file_time_type modified_time(const std::filesystem::path& document) {
  std::error_code error;
  return std::filesystem::last_write_time(document, error);
}

}  // namespace

RenderAhead::RenderAhead(std::filesystem::path document)
    : document_(std::move(document)),
      modified_(modified_time(document_)),
      render_(std::async(std::launch::async, read_and_render, document_)) {}

DocumentRender RenderAhead::take(const std::filesystem::path& document) {
  if (!render_.valid() || document != document_) return read_and_render(document);
  DocumentRender early = render_.get();
  if (modified_time(document_) == modified_) return early;
  return read_and_render(document);
}

}  // namespace quelto
