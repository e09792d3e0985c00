#pragma once
// Rewrites of the engine's HTML: source-line markers become attributes, wiki embeds images or embed
// links, and, when a page is served, local image sources the server's image route.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A document's raw HTML may hold <meta http-equiv="refresh">, which the browser obeys wherever the
// tag stands: the page would navigate by itself. Every "http-equiv" attribute of a meta tag becomes
// "data-http-equiv", so the tag stays as markup and does nothing. Holds back a tag not yet closed.
class InertMetaRefresh final : public HtmlStage {
 public:
  void feed(std::string_view piece, std::string& out) override;
  void finish(std::string& out) override;

 private:
  HeldHtml held_;
};

// The value of a `src="..."` of an img start tag: from `begin` to the closing quote at `end`.
struct ImgSrcValue {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Every value that `<img\b[^>]*?\bsrc="([^"]*)"` matches, left to right and without overlaps.
std::vector<ImgSrcValue> img_src_values(std::string_view html);

// A local image source of a page and the image-route address that takes its place: the source's
// value runs from `begin` to the closing quote at `end`.
struct ImgSrcRewrite {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string source;
};

// The local image sources of a page, in order; none for a page that keeps all its sources.
std::vector<ImgSrcRewrite> img_src_rewrites(std::string_view html,
                                            const std::optional<std::filesystem::path>& document_folder);
// The same from the sources that `img_src_values` found in that text.
std::vector<ImgSrcRewrite> img_src_rewrites(std::string_view html, std::span<const ImgSrcValue> sources,
                                            const std::optional<std::filesystem::path>& document_folder);
std::string apply_img_src_rewrites(std::string_view html, std::span<const ImgSrcRewrite> rewrites);
// Both at once.
std::string rewrite_img_srcs(std::string_view html, const std::optional<std::filesystem::path>& document_folder);

// Whether a lower-case extension names an image the image route serves.
bool is_resolved_img_ext(std::string_view lower_extension);

}  // namespace quelto
