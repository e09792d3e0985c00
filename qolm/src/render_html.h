// The HTML renderer: turns the parser's stream of block, span and text callbacks into
// HTML in one pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qolm.h"
#include "render_output.h"
#include "render_source_map.h"

namespace qolm {

class HtmlRenderer {
 public:
  HtmlRenderer(HtmlOutput& out, std::uint32_t render_flags, const HtmlRenderOptions* options);

  // Runs the parser over `text` with this renderer's callbacks; returns the parser's result.
  int render(std::string_view text, std::uint32_t parser_flags);

  const std::vector<CodeBlockMapEntry>& code_blocks() const { return code_blocks_; }

  // The parser's callbacks.
  void enter_block(BlockType kind, const void* detail);
  void leave_block(BlockType kind, const void* detail);
  void enter_span(SpanType kind, const void* detail);
  void leave_span(SpanType kind, const void* detail);
  void text(TextType kind, std::string_view data);
  void log_message(const char* message) const;

 private:

  void enter_list_item(const ListItemDetail& item);
  void enter_code_block(const CodeBlockDetail& code);
  void leave_code_block();
  void enter_table(const TableDetail& table);
  void enter_alert(const TextAttribute* type);
  void enter_link(const LinkDetail& link);
  void close_link_tag(const LinkDetail& link);
  void enter_wiki_embed(const WikiEmbedDetail& embed);
  void enter_inline_component(const InlineComponentDetail& component);
  // "<tag" + the attribute group (when any) + ">".
  void write_tag_with_attributes(std::string_view tag, const AttrText* attributes);
  void write_attribute_group(HtmlOutput& out, const char* data, std::uint32_t length) const;
  // Whether a component of this name is written as an element (always, unless raw HTML is off).
  bool writes_element(const TextAttribute& name) const;
  void write_heading_tag(std::string_view opening, const HeadingDetail& heading);

  void collect_yaml(std::string_view data);
  void write_text_attribute(const TextAttribute& attribute, Escape escape) const;
  void write_entity(std::string_view reference, Escape escape) const;

  void open_component_tag(const ComponentDetail& component);
  void flush_component_open_tag();
  void render_document_head();

  static constexpr std::size_t kMaxPropertyKeyBytes = 255;

  HtmlOutput& out_;
  std::uint32_t flags_;
  const HtmlRenderOptions* options_;

  int image_depth_ = 0;
  // Set by the parser flags: components and attribute groups keep to what raw HTML could write.
  bool raw_html_off_ = false;

  bool in_yaml_ = false;
  bool yaml_is_properties_ = false;

  int component_depth_ = 0;
  bool component_tag_pending_ = false;
  HtmlOutput pending_tag_;
  std::string properties_;

  bool head_written_ = false;
  std::string front_matter_;

  bool code_block_open_ = false;
  std::vector<CodeBlockMapEntry> code_blocks_;
};

}  // namespace qolm
