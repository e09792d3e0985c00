#pragma once
// Footnote references and section in the rendered HTML: every "[^label]" of a defined label in text
// outside tags becomes a numbered link, and the footnote section goes before the first "</body>"
// (after all of the HTML when there is none). References are looked for before that "</body>" and
// after it as in two texts of their own.
#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/footnotes.h"
#include "renderer/html_stage.h"

namespace quelto {

// Holds back a reference, a tag or a "</body>" cut off by a piece's end.
//
// Invariants: the section is written once, where the first "</body>" begins or after all of the
// HTML; every byte of the output before the held bytes is final.
class FootnoteLinks final : public HtmlStage {
 public:
  // Called with a non-empty list, which must outlive the stage.
  FootnoteLinks(const std::vector<Footnote>& footnotes, bool hard_soft_breaks);

  void feed(std::string_view piece, std::string& out) override;
  void finish(std::string& out) override;

 private:
  std::size_t settle(std::string_view input, bool more_follows, std::string& out);
  std::size_t append_linked(std::string_view html, bool more_follows, std::string& out) const;
  void append_section(std::string& out) const;

  const std::vector<Footnote>& footnotes_;
  bool hard_soft_breaks_;
  // A document may define thousands of footnotes: their entries come from one block of memory, in
  // order, instead of one allocation each.
  std::pmr::monotonic_buffer_resource numbers_memory_;
  std::pmr::unordered_map<std::string_view, std::size_t> numbers_{&numbers_memory_};  // by label, from 1
  bool section_placed_ = false;
  HeldHtml held_;
};

}  // namespace quelto
