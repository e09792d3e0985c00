#pragma once
// The first document's render, started on a thread of its own as soon as the start knows the
// document, so that it runs while the start does its other work; the active tab's first render
// takes it over.
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "renderer/render_pipeline.h"

namespace quelto {

// A document's text and its render.
struct DocumentRender {
  std::optional<std::string> text;  // none when the file could not be read
  RenderResult html;                // the render of `text`; an error when there is none
};

DocumentRender read_and_render(const std::filesystem::path& document);

class RenderAhead {
 public:
  explicit RenderAhead(std::filesystem::path document);

  // The render of `document`: the one under way when it is the document this render began with and
  // the file has not been written since it began, else one done now. The render under way is taken
  // once.
  DocumentRender take(const std::filesystem::path& document);

 private:
  std::filesystem::path document_;
  // The file watchers start after this render: a write in between is seen only here.
  std::filesystem::file_time_type modified_;
  std::future<DocumentRender> render_;
};

}  // namespace quelto
