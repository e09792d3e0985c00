#pragma once
// Rewrites of the engine's HTML: source-line markers become attributes, wiki embeds images or embed
// links, and, when a page is served, local image sources the server's image route.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/html_stage.h"

namespace quelto {

// "<!--__QUELTO_SL:N__-->", white space and "<tag" become "<tag data-md-line="N"". A marker not
// followed by a start tag stays a comment. Holds back a marker whose match the bytes still to come
// decide.
class SourceLineAttributes final : public HtmlStage {
 public:
  void feed(std::string_view piece, std::string& out) override;
  void finish(std::string& out) override;

 private:
  HeldHtml held_;
};

// The engine writes `![[target|size]]` as `<x-wikiembed data-target="…" data-size="…"></x-wikiembed>`:
// an image target becomes an <img>, any other an embed link. Holds back an embed element whose match
// the bytes still to come decide.
class WikiEmbeds final : public HtmlStage {
 public:
  void feed(std::string_view piece, std::string& out) override;
  void finish(std::string& out) override;

 private:
  HeldHtml held_;
};

std::string rewrite_img_srcs(std::string_view html, const std::optional<std::filesystem::path>& document_folder);

// Whether a lower-case extension names an image the image route serves.
bool is_resolved_img_ext(std::string_view lower_extension);

}  // namespace quelto
