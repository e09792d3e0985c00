/*
 * Turns the parser's callbacks into HTML, written in the order in which blocks, spans and texts
 * arrive. Most events map straight to a tag, but three kinds of state delay or redirect output. A
 * component's start tag is held back until its properties block has been read, the document head
 * waits until front matter can no longer come, and inside an image the content becomes alt text
 * without tags. Enter and leave handlers must therefore stay in step: each depth counter raised on
 * entry is lowered on exit, and both sides use the same test for leaving a tag out.
 */
#include "render_html.h"

#include <cstdio>
#include <new>

#include "entities.h"
#include "render_attributes.h"
#include "render_safety.h"
#include "render_table.h"
#include "render_utf8.h"
#include "render_yaml.h"
#include "utf8_encode.h"

namespace qolm {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

template <typename Detail>
const Detail& as(const void* detail) {
  // The cast is unchecked: the block or span kind that came with the pointer must determine
  // `Detail`.
  return *static_cast<const Detail*>(detail);
}

std::string_view view(const char* data, std::uint32_t length) {
  return data == nullptr ? std::string_view() : std::string_view(data, length);
}

std::string_view view(const TextAttribute& attribute) { return view(attribute.data, attribute.length); }

// A parser callback that never aborts the parse: a buffer that cannot grow drops what it
// was given and rendering goes on.
template <typename Call>
int guarded(Call call) {
  try {
    call();
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

HtmlRenderer& renderer(void* userdata) { return *static_cast<HtmlRenderer*>(userdata); }

}  // namespace

HtmlRenderer::HtmlRenderer(HtmlOutput& out, std::uint32_t render_flags, const HtmlRenderOptions* options)
    : out_(out), flags_(render_flags), options_(options) {}

int HtmlRenderer::render(std::string_view text, std::uint32_t parser_flags) {
  // Either flag alone is enough to restrict element and attribute names. It is set before parsing
  // because the callbacks read it.
  raw_html_off_ = (parser_flags & (ParseFlag::NoHtmlBlocks | ParseFlag::NoInlineHtml)) != 0;
  MarkdownParser parser{};
  parser.abi_version = QOLM_ABI_VERSION;
  parser.flags = parser_flags;
  // The callbacks are captureless lambdas, so they convert to plain function pointers; the
  // renderer itself reaches them through the userdata argument.
  parser.enter_block = [](BlockType kind, const void* detail, void* self) {
    return guarded([&] { renderer(self).enter_block(kind, detail); });
  };
  parser.leave_block = [](BlockType kind, const void* detail, void* self) {
    return guarded([&] { renderer(self).leave_block(kind, detail); });
  };
  parser.enter_span = [](SpanType kind, const void* detail, void* self) {
    return guarded([&] { renderer(self).enter_span(kind, detail); });
  };
  parser.leave_span = [](SpanType kind, const void* detail, void* self) {
    return guarded([&] { renderer(self).leave_span(kind, detail); });
  };
  parser.text = [](TextType kind, const char* data, std::uint32_t size, void* self) {
    return guarded([&] { renderer(self).text(kind, view(data, size)); });
  };
  parser.log_message = [](const char* message, void* self) { renderer(self).log_message(message); };
  return markdown_parse(text.data(), static_cast<std::uint32_t>(text.size()), &parser, this);
}

void HtmlRenderer::log_message(const char* message) const {
  if (flags_ & RenderFlag::Debug) std::fprintf(stderr, "QOLM: %s\n", message);
}

// ---------------------------------------------------------------------------------------
// Texts and entities

void HtmlRenderer::text(TextType kind, std::string_view data) {
  // This test comes first so that no kind of text inside a YAML block, line breaks included,
  // reaches the output.
  if (in_yaml_) {
    collect_yaml(data);
    return;
  }
  switch (kind) {
    case TextType::NulChar: out_.write(kReplacementCharacter); break;
    // Within an image the text lands inside the alt attribute, where a tag has no place, so both
    // kinds of break become a space.
    case TextType::HardBreak: out_.write(image_depth_ > 0 ? " " : "<br>\n"); break;
    case TextType::SoftBreak: out_.write(image_depth_ > 0 ? ' ' : '\n'); break;
    case TextType::EntityRef: write_entity(data, Escape::Html); break;
    case TextType::RawHtml:
      // Inside an image the tag is alt text: written as the characters it is made of.
      if (image_depth_ > 0) {
        out_.write_escaped(data, Escape::Html);
      } else {
        out_.write(data);
      }
      break;
    default: out_.write_escaped(data, Escape::Html); break;
  }
}

// YAML is never written: a component's properties and the front matter are kept for their tags.
void HtmlRenderer::collect_yaml(std::string_view data) {
  // Front matter is collected only for a full document, whose head is its sole use. YAML inside a
  // component that is not its properties is dropped.
  if (yaml_is_properties_) {
    properties_.append(data);
  } else if ((flags_ & RenderFlag::FullDocument) && component_depth_ == 0) {
    front_matter_.append(data);
  }
}

// A reference resolves to one or two code points. An unknown name is written as literal text, and
// with VerbatimEntities the reference passes through unresolved.
void HtmlRenderer::write_entity(std::string_view reference, Escape escape) const {
  if (flags_ & RenderFlag::VerbatimEntities) {
    out_.write(reference);
    return;
  }
  char32_t points[2] = {0, 0};
  if (is_numeric_reference(reference)) {
    points[0] = numeric_reference_value(reference);
  } else if (const NamedEntity* entity = lookup_named_entity(reference)) {
    points[0] = entity->first;
    points[1] = entity->second;
  } else {
    out_.write_escaped(reference, escape);
    return;
  }
  // The first point is handled even when it is 0, since a numeric reference can have that value.
  // For the second point, 0 means there is none.
  for (std::size_t k = 0; k < 2 && (k == 0 || points[k] != 0); ++k) {
    const char32_t point = sanitize_code_point(points[k]);
    if (point != points[k]) {
      out_.write(kReplacementCharacter);  // a replacement is written as it is, unescaped
      continue;
    }
    std::string bytes;  // at most four bytes: kept inline, no allocation
    append_utf8(bytes, point);
    // The decoded character is escaped again: "&lt;" decodes to "<", which written bare would open
    // a tag.
    out_.write_escaped(bytes, escape);
  }
}

void HtmlRenderer::write_text_attribute(const TextAttribute& attribute, Escape escape) const {
  if (attribute.length == 0 || attribute.data == nullptr) return;
  // Without part arrays the whole value is plain text, with no entities or NUL characters to
  // resolve.
  if (attribute.part_kinds == nullptr || attribute.part_starts == nullptr) {
    out_.write_escaped(view(attribute), escape);
    return;
  }
  // part_starts needs one entry more than there are parts, the last equal to the length. With
  // length 8 and starts {0, 3, 8}, the parts are [0, 3) and [3, 8), and the loop stops because 8
  // is not below 8.
  for (std::size_t part = 0; attribute.part_starts[part] < attribute.length; ++part) {
    const std::uint32_t begin = attribute.part_starts[part];
    const std::string_view bytes(attribute.data + begin, attribute.part_starts[part + 1] - begin);
    switch (attribute.part_kinds[part]) {
      case TextType::NulChar: out_.write(kReplacementCharacter); break;
      case TextType::EntityRef: write_entity(bytes, escape); break;
      default: out_.write_escaped(bytes, escape); break;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Blocks

void HtmlRenderer::enter_block(BlockType kind, const void* detail) {
  // A YAML block may be the properties of the component whose start tag is pending.
  if (component_tag_pending_ && kind != BlockType::YamlBlock) flush_component_open_tag();
  // The head waits for the first block that is neither the document nor YAML, so that the title
  // and description in the front matter are known when it is written.
  if (!head_written_ && (flags_ & RenderFlag::FullDocument) && kind != BlockType::Document &&
      kind != BlockType::YamlBlock)
    render_document_head();
  switch (kind) {
    case BlockType::Document: break;
    case BlockType::Quote: out_.write("<blockquote>\n"); break;
    case BlockType::BulletList: out_.write("<ul>\n"); break;
    case BlockType::OrderedList: {
      const std::uint32_t first = as<OrderedListDetail>(detail).first_number;
      // 1 is what a browser starts from anyway, so only other numbers, 0 among them, need the
      // attribute.
      if (first == 1) {
        out_.write("<ol>\n");
      } else {
        out_.write("<ol start=\"");
        out_.write_unsigned(first);
        out_.write("\">\n");
      }
      break;
    }
    case BlockType::ListItem: enter_list_item(as<ListItemDetail>(detail)); break;
    case BlockType::ThematicBreak: out_.write("<hr>\n"); break;
    case BlockType::Heading: write_heading_tag("<h", as<HeadingDetail>(detail)); break;
    case BlockType::CodeBlock: enter_code_block(as<CodeBlockDetail>(detail)); break;
    case BlockType::HtmlBlock: break;
    case BlockType::Paragraph: out_.write("<p>"); break;
    case BlockType::Table: enter_table(as<TableDetail>(detail)); break;
    case BlockType::TableHead: out_.write("<thead>\n"); break;
    case BlockType::TableBody: out_.write("<tbody>\n"); break;
    case BlockType::TableRow: out_.write("<tr>\n"); break;
    case BlockType::HeaderCell:
    case BlockType::DataCell: {
      out_.write(kind == BlockType::HeaderCell ? "<th" : "<td");
      switch (as<CellDetail>(detail).alignment) {
        case CellAlign::Left: out_.write(" align=\"left\">"); break;
        case CellAlign::Center: out_.write(" align=\"center\">"); break;
        case CellAlign::Right: out_.write(" align=\"right\">"); break;
        default: out_.write('>'); break;
      }
      break;
    }
    case BlockType::YamlBlock:
      in_yaml_ = true;
      // A tag still pending here means that no other block has come since the component opened, so
      // this YAML holds its properties.
      yaml_is_properties_ = component_tag_pending_;
      break;
    case BlockType::Component: open_component_tag(as<ComponentDetail>(detail)); break;
    case BlockType::Slot:
      out_.write("<template name=\"");
      write_text_attribute(as<TextAttribute>(detail), Escape::Html);
      out_.write("\">\n");
      break;
    // Passed as a pointer rather than through `as`, since enter_alert accepts a missing type.
    case BlockType::Alert: enter_alert(static_cast<const TextAttribute*>(detail)); break;
  }
}

void HtmlRenderer::leave_block(BlockType kind, const void* detail) {
  switch (kind) {
    case BlockType::Document:
      if (flags_ & RenderFlag::FullDocument) {
        // Writes the head for a document that had no block to trigger it; otherwise the call
        // returns at once.
        render_document_head();
        out_.write("</body>\n</html>\n");
      }
      break;
    case BlockType::Quote:
    case BlockType::Alert: out_.write("</blockquote>\n"); break;
    case BlockType::BulletList: out_.write("</ul>\n"); break;
    case BlockType::OrderedList: out_.write("</ol>\n"); break;
    case BlockType::ListItem: out_.write("</li>\n"); break;
    case BlockType::Heading: write_heading_tag("</h", as<HeadingDetail>(detail)); out_.write('\n'); break;
    case BlockType::CodeBlock: leave_code_block(); break;
    case BlockType::Paragraph: out_.write("</p>\n"); break;
    case BlockType::Table: out_.write("</table>\n"); break;
    case BlockType::TableHead: out_.write("</thead>\n"); break;
    case BlockType::TableBody: out_.write("</tbody>\n"); break;
    case BlockType::TableRow: out_.write("</tr>\n"); break;
    case BlockType::HeaderCell: out_.write("</th>\n"); break;
    case BlockType::DataCell: out_.write("</td>\n"); break;
    case BlockType::YamlBlock: {
      const bool properties = yaml_is_properties_;
      in_yaml_ = false;
      yaml_is_properties_ = false;
      // The properties are complete now, so the start tag is finished before any content of the
      // component arrives.
      if (properties) flush_component_open_tag();
      break;
    }
    case BlockType::Component:
      --component_depth_;
      // A component without any block inside still has its start tag pending, and it must come out
      // before the end tag.
      flush_component_open_tag();
      // The same test as on opening, so that an element left out at the start gets no end tag
      // either.
      if (writes_element(as<ComponentDetail>(detail).name)) {
        out_.write("</");
        write_text_attribute(as<ComponentDetail>(detail).name, Escape::Html);
        out_.write(">\n");
      }
      break;
    case BlockType::Slot: out_.write("</template>\n"); break;
    case BlockType::ThematicBreak:
    case BlockType::HtmlBlock: break;
  }
}

void HtmlRenderer::write_heading_tag(std::string_view opening, const HeadingDetail& heading) {
  out_.write(opening);
  out_.write_unsigned(heading.depth);
  out_.write('>');
}

void HtmlRenderer::enter_list_item(const ListItemDetail& item) {
  if (!item.has_checkbox) {
    out_.write("<li>");
    return;
  }
  out_.write("<li class=\"task-list-item\"><input type=\"checkbox\" class=\"task-list-item-checkbox\" disabled");
  if (item.checkbox_char == 'x' || item.checkbox_char == 'X') out_.write(" checked");
  out_.write('>');
}

void HtmlRenderer::enter_code_block(const CodeBlockDetail& code) {
  out_.write("<pre><code");
  if (code.language.length > 0) {
    out_.write(" class=\"language-");
    write_text_attribute(code.language, Escape::Html);
    out_.write('"');
  }
  out_.write('>');
  if (!(flags_ & RenderFlag::SourceMap)) return;
  CodeBlockMapEntry entry;
  // Taken after the start tag, as the end position is taken before "</code></pre>", so the two
  // enclose just the code as it stands in the output.
  entry.s = out_.written();
  entry.language = utf8_prefix(view(code.language), CodeBlockMapEntry::kMaxLanguageBytes);
  entry.file_name = utf8_prefix(view(code.file_name), CodeBlockMapEntry::kMaxFileNameBytes);
  if (code.marked_lines != nullptr) {
    // The line numbers are copied into the entry, so it does not depend on the parser's array
    // after this callback.
    entry.marked_lines.assign(code.marked_lines, code.marked_lines + code.marked_line_count);
  }
  code_blocks_.push_back(std::move(entry));
  // Set only once the entry is stored. If an allocation fails before this point, guarded swallows
  // the exception, the flag stays false, and leave_code_block does not write an end position into
  // another block's entry.
  code_block_open_ = true;
}

void HtmlRenderer::leave_code_block() {
  if (code_block_open_) {
    code_blocks_.back().e = out_.written();
    code_block_open_ = false;
  }
  out_.write("</code></pre>\n");
}

void HtmlRenderer::enter_table(const TableDetail& table) {
  out_.write("<table>\n");
  if (table.column_dashes != nullptr) write_column_group(out_, {table.column_dashes, table.columns});
}

void HtmlRenderer::enter_alert(const TextAttribute* type) {
  out_.write("<blockquote class=\"alert alert-");
  if (type != nullptr) {
    // The type is copied because the parser's bytes are const. Only ASCII letters are lowered, so
    // "NOTE" gives the class "alert-note" and other bytes stay as they are.
    std::string lowered(view(*type));
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    out_.write_escaped(lowered, Escape::Html);
  }
  out_.write("\">\n");
}

// ---------------------------------------------------------------------------------------
// Components and the document head

// A component that is no element renders its content alone; its properties block is then dropped
// as any YAML inside a component is.
void HtmlRenderer::open_component_tag(const ComponentDetail& component) {
  // Raised before the early return below, because leave_block lowers it for every component,
  // element or not. A positive depth also keeps nested YAML out of the front matter.
  ++component_depth_;
  pending_tag_.clear();
  properties_.clear();
  if (!writes_element(component.name)) return;
  // One buffer is enough for nested components, since entering an inner one flushes the outer tag
  // first. The closing ">" is left out because the properties may still add attributes.
  pending_tag_.write('<');
  pending_tag_.write(view(component.name));
  const std::string_view title = view(component.title, component.title_length);
  if (!title.empty()) pending_tag_.write_quoted(" title=\"", title);
  write_attribute_group(pending_tag_, component.attrs, component.attrs_length);
  // Set last, so a failed allocation above leaves no half-built tag waiting to be flushed.
  component_tag_pending_ = true;
}

bool HtmlRenderer::writes_element(const TextAttribute& name) const {
  // With raw HTML allowed every name is accepted; otherwise the name has to pass the safe list.
  return !raw_html_off_ || is_safe_element_name(view(name));
}

void HtmlRenderer::write_attribute_group(HtmlOutput& out, const char* data, std::uint32_t length) const {
  write_attribute_text(out, view(data, length), raw_html_off_ ? AttributeNames::SafeOnly : AttributeNames::All);
}

void HtmlRenderer::flush_component_open_tag() {
  if (!component_tag_pending_) return;
  // Cleared before writing, so that output cut short by a failed allocation is not started again
  // by the next flush.
  component_tag_pending_ = false;
  out_.write(pending_tag_.text());
  if (!properties_.empty()) {
    for_each_scalar_pair(properties_, [&](std::string_view key, std::string_view value) {
      // Properties obey the same name rule as attribute groups, so YAML offers no way around the
      // restriction.
      if (raw_html_off_ && !is_safe_attribute_name(key)) return;
      out_.write(' ');
      out_.write_escaped(utf8_prefix(key, kMaxPropertyKeyBytes), Escape::Html);
      out_.write_quoted("=\"", value);
    });
  }
  out_.write(">\n");
  // Both buffers are emptied for the next component, whose tag would otherwise begin with this
  // one's text.
  pending_tag_.clear();
  properties_.clear();
}

void HtmlRenderer::render_document_head() {
  if (head_written_) return;
  // Set before the work starts, so the head is attempted only once even if building it runs out of
  // memory.
  head_written_ = true;
  std::string title;
  std::string description;
  for_each_scalar_pair(front_matter_, [&](std::string_view key, std::string_view value) {
    // An empty value does not erase an earlier one; among non-empty values for the same key the
    // last wins.
    if (value.empty()) return;
    if (key == "title") title.assign(value);
    if (key == "description") description.assign(value);
  });
  // A title from the options overrides the front matter, even when it is an empty string.
  if (options_ != nullptr && options_->title != nullptr) title = options_->title;
  out_.write("<!DOCTYPE html>\n<html>\n<head>\n<title>");
  out_.write_escaped(title, Escape::Html);
  out_.write("</title>\n<meta name=\"generator\" content=\"qolm\">\n<meta charset=\"UTF-8\">\n");
  if (!description.empty()) {
    out_.write_quoted("<meta name=\"description\" content=\"", description);
    out_.write(">\n");
  }
  if (options_ != nullptr && options_->stylesheet != nullptr) {
    out_.write_quoted("<link rel=\"stylesheet\" href=\"", options_->stylesheet);
    out_.write(">\n");
  }
  out_.write("</head>\n<body>\n");
}

// ---------------------------------------------------------------------------------------
// Spans

void HtmlRenderer::write_tag_with_attributes(std::string_view tag, const AttrText* attributes) {
  out_.write(tag);
  // Null attributes leave the bare tag, as for emphasis written without a group.
  if (attributes != nullptr) write_attribute_group(out_, attributes->data, attributes->length);
  out_.write('>');
}

void HtmlRenderer::enter_span(SpanType kind, const void* detail) {
  // An image's content is alt text, so spans within it write no tags. Nested images are counted
  // only so that leave_span can tell which end belongs to the outermost one.
  if (image_depth_ > 0) {
    if (kind == SpanType::Image) ++image_depth_;
    return;
  }
  // Valid only for the kinds that pass `attributes` on; the others read `detail` as their own
  // type.
  const auto* attributes = static_cast<const AttrText*>(detail);
  switch (kind) {
    case SpanType::Emphasis: write_tag_with_attributes("<em", attributes); break;
    case SpanType::Strong: write_tag_with_attributes("<strong", attributes); break;
    case SpanType::Link: enter_link(as<LinkDetail>(detail)); break;
    case SpanType::Image:
      ++image_depth_;
      // The tag stays open inside the alt value. The texts that follow fill it, and leave_span
      // closes it with the title and attributes.
      out_.write("<img src=\"");
      write_text_attribute(as<LinkDetail>(detail).destination, Escape::Url);
      out_.write("\" alt=\"");
      break;
    case SpanType::CodeSpan: write_tag_with_attributes("<code", attributes); break;
    case SpanType::Strikethrough: write_tag_with_attributes("<del", attributes); break;
    case SpanType::InlineMath: out_.write("<x-equation>"); break;
    case SpanType::DisplayMath: out_.write("<x-equation type=\"display\">"); break;
    case SpanType::WikiLink:
      out_.write("<x-wikilink data-target=\"");
      write_text_attribute(as<WikiLinkDetail>(detail).target, Escape::Html);
      out_.write("\">");
      break;
    case SpanType::WikiEmbed: enter_wiki_embed(as<WikiEmbedDetail>(detail)); break;
    case SpanType::Underline: write_tag_with_attributes("<u", attributes); break;
    case SpanType::InlineComponent: enter_inline_component(as<InlineComponentDetail>(detail)); break;
    case SpanType::AttrSpan: write_tag_with_attributes("<span", attributes); break;
    case SpanType::Highlight: write_tag_with_attributes("<mark", attributes); break;
  }
}

void HtmlRenderer::leave_span(SpanType kind, const void* detail) {
  if (kind == SpanType::Image) {
    // For an image within an image the depth runs 1, 2, 1, 0, and only the step to 0 closes the
    // tag.
    if (--image_depth_ == 0) close_link_tag(as<LinkDetail>(detail));
    return;
  }
  if (image_depth_ > 0) return;
  switch (kind) {
    case SpanType::Emphasis: out_.write("</em>"); break;
    case SpanType::Strong: out_.write("</strong>"); break;
    case SpanType::Link: out_.write("</a>"); break;
    case SpanType::CodeSpan: out_.write("</code>"); break;
    case SpanType::Strikethrough: out_.write("</del>"); break;
    case SpanType::InlineMath:
    case SpanType::DisplayMath: out_.write("</x-equation>"); break;
    case SpanType::WikiLink: out_.write("</x-wikilink>"); break;
    case SpanType::WikiEmbed: out_.write("</x-wikiembed>"); break;
    case SpanType::Underline: out_.write("</u>"); break;
    case SpanType::InlineComponent:
      // Must match the test in enter_inline_component, or an end tag would appear without its
      // start.
      if (!writes_element(as<InlineComponentDetail>(detail).name)) break;
      out_.write("</");
      write_text_attribute(as<InlineComponentDetail>(detail).name, Escape::Html);
      out_.write('>');
      break;
    case SpanType::AttrSpan: out_.write("</span>"); break;
    case SpanType::Highlight: out_.write("</mark>"); break;
    case SpanType::Image: break;
  }
}

void HtmlRenderer::enter_link(const LinkDetail& link) {
  out_.write("<a href=\"");
  write_text_attribute(link.destination, Escape::Url);
  // The href value is still open at this point; close_link_tag writes its closing quote.
  close_link_tag(link);
}

// The end of a link or image start tag: the title, the attribute group and ">".
void HtmlRenderer::close_link_tag(const LinkDetail& link) {
  // Called with an attribute value still open, href for a link and alt for an image. A title first
  // closes that value and opens its own, so the single quote written afterwards fits both cases:
  // `<a href="/u` continues with `" title="t` and then `">`, or directly with `">`.
  if (link.title.length > 0) {
    out_.write("\" title=\"");
    write_text_attribute(link.title, Escape::Html);
  }
  out_.write('"');
  write_attribute_group(out_, link.attrs, link.attrs_length);
  out_.write('>');
}

void HtmlRenderer::enter_wiki_embed(const WikiEmbedDetail& embed) {
  out_.write("<x-wikiembed data-target=\"");
  write_text_attribute(embed.target, Escape::Html);
  out_.write('"');
  // The size attribute is left out entirely when no size was given, rather than written empty.
  if (embed.size_spec.length > 0) {
    out_.write(" data-size=\"");
    write_text_attribute(embed.size_spec, Escape::Html);
    out_.write('"');
  }
  out_.write('>');
}

void HtmlRenderer::enter_inline_component(const InlineComponentDetail& component) {
  // A name that is not allowed drops only the tags; the content inside is still rendered. Unlike a
  // block component, the start tag is written at once, as no properties block can follow it.
  if (!writes_element(component.name)) return;
  out_.write('<');
  write_text_attribute(component.name, Escape::Html);
  write_attribute_group(out_, component.attrs, component.attrs_length);
  out_.write('>');
}

}  // namespace qolm
