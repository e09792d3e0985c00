#pragma once
// The first document's render, started on a thread of its own as soon as the start knows the
// document, so that it runs while the start does its other work; the active tab's first render
// takes it over.
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/render_pipeline.h"
#include "util/file_stamp.h"

namespace quelto {

// A document's text and its render.
struct DocumentRender {
  std::optional<std::string> text;  // none when the file could not be read
  RenderResult html;                // the render of `text`; an error when there is none
  std::optional<FileStamp> stamp;   // the file's, taken before `text` was read
};

// The page of a large document's beginning (`render_head`), served while the whole renders; none
// for a smaller document, or where the beginning would not leave the rest of the body for later.
std::optional<std::string> large_document_head(std::string_view text);

// `before_render` is handed the text read, before its render begins. When it answers true (a page
// is now served without this render: a large document's head), the render yields the processors to
// that page: the calling thread's priority is lowered for good, so call it so only on a thread of
// its own.
DocumentRender read_and_render(const std::filesystem::path& document,
                               const std::function<bool(std::string_view)>& before_render = {});

class RenderAhead {
 public:
  explicit RenderAhead(std::filesystem::path document);

  // The render of `document`: the one under way when it is the document this render began with and
  // the file has not been written since it began, else one done now. The render under way is taken
  // once.
  DocumentRender take(const std::filesystem::path& document);
  // The render's `large_document_head` of `document`, under the same conditions, once it is there
  // (before the whole). Taken once.
  std::optional<std::string> take_head(const std::filesystem::path& document);

 private:
  bool still_the_document(const std::filesystem::path& document) const;

  std::filesystem::path document_;
  // The file watchers start after this render: a write in between is seen only here.
  std::filesystem::file_time_type modified_;
  std::future<std::optional<std::string>> head_;
  std::future<DocumentRender> render_;
};

}  // namespace quelto
