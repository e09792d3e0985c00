/*
 * Turns the parser's callbacks into one string that tests can compare, and checks the nesting of
 * the calls as they arrive. The trace function hands a Recorder to the parser as userdata, and
 * each callback casts it back to reach the shared state. Text is held back until another kind of
 * text, a line break, or a block or span call arrives, so every block and span callback flushes
 * before it prints. Blocks and spans are kept on two separate stacks, against which each leave
 * call is matched. The printing helpers pick the detail's type from the kind alone.
 */
#include "support/callback_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qolm::testing {

namespace {

// Indexed by the numeric value of BlockType, so the order has to follow that enum. A kind added in
// the middle there needs its name at the same place here, or later kinds print under wrong names.
const char* const kBlockNames[] = {"Document",  "Quote",     "BulletList", "OrderedList", "ListItem",
                                   "ThematicBreak", "Heading", "CodeBlock", "HtmlBlock",  "Paragraph",
                                   "Table",     "TableHead", "TableBody", "TableRow",    "HeaderCell",
                                   "DataCell",  "YamlBlock", "Component", "Slot",        "Alert"};
// Indexed by the numeric value of SpanType, under the same rule as the block names.
const char* const kSpanNames[] = {"Emphasis",   "Strong",    "Link",      "Image",         "CodeSpan",
                                  "Strikethrough", "InlineMath", "DisplayMath", "WikiLink", "WikiEmbed",
                                  "Underline",  "InlineComponent", "AttrSpan", "Highlight"};
// Indexed by the numeric value of TextType. PlainText is never printed by name, but its entry
// keeps the others in place.
const char* const kTextNames[] = {"PlainText", "NUL", "HardBreak", "SoftBreak",
                                  "EntityRef", "CodeText", "RawHtml", "MathText"};

// The state of one run. It must outlive the parse, since the callbacks reach it through a raw
// pointer.
struct Recorder {
  TraceOptions options;
  Trace trace;
  int enter_block_calls = 0;
  int leave_block_calls = 0;
  int enter_span_calls = 0;
  int leave_span_calls = 0;
  int text_calls = 0;
  // The detail pointer is kept only to be compared with the one passed on leave; it is not read
  // through later.
  struct Open {
    uint32_t kind;
    const void* detail;
  };
  std::vector<Open> blocks;
  std::vector<Open> spans;
  // Minus one means that no text is waiting; otherwise it is the TextType of the waiting text.
  int pending_kind = -1;
  std::string pending;

  // Prints the waiting text and empties the buffer. Calling it with nothing waiting does nothing,
  // so callbacks can call it freely.
  void flush() {
    if (pending_kind < 0) return;
    const auto kind = static_cast<TextType>(pending_kind);
    if (kind == TextType::PlainText) {
      trace.events += pending;
    } else if (kind == TextType::SoftBreak || kind == TextType::HardBreak || kind == TextType::NulChar) {
      // Prints one marker per byte, because consecutive NUL texts are joined before they get here:
      // three NUL bytes give {NUL}{NUL}{NUL}.
      for (size_t i = 0; i < pending.size(); ++i) trace.events += std::string("{") + kTextNames[pending_kind] + "}";
    } else {
      trace.events += std::string("{") + kTextNames[pending_kind] + ":" + pending + "}";
    }
    pending_kind = -1;
    pending.clear();
  }

  // Counts the call first and then compares, so the first call is number 1 and an abort_on of 0 is
  // not matched. With abort_on_text at 2, the second text call returns abort_value and the others
  // return 0. The callbacks record their event before asking, so the aborting call still shows in
  // the trace.
  int answer(int& calls, int abort_on) const { return ++calls == abort_on ? options.abort_value : 0; }

  void leave(std::vector<Open>& open, uint32_t kind, const void* detail, const char* what) {
    // Reading the back of an empty vector is undefined, so an unmatched leave is reported and
    // dropped here.
    if (open.empty()) {
      ADD_FAILURE() << "leave " << what << " " << kind << " with nothing open";
      return;
    }
    // These checks do not stop the test, and the entry is popped even on a mismatch. The stack
    // keeps its depth, so one wrong leave does not make the later ones fail too.
    EXPECT_EQ(open.back().kind, kind) << "leave " << what << " names another kind than its enter";
    // Compares addresses, not contents: the leave call has to pass the very pointer its enter call
    // passed.
    EXPECT_EQ(open.back().detail, detail) << "leave " << what << " " << kind << " passes another detail";
    open.pop_back();
  }
};

// Prints an attribute part by part. Part i runs from part_starts[i] to part_starts[i + 1], and the
// loop ends at the entry that equals the length. For a&amp;b with length 7 the starts are 0, 1, 6
// and 7, which prints a{&amp;}b.
std::string attribute(const TextAttribute& a) {
  std::string out;
  // An empty attribute returns before part_starts is read.
  if (a.length == 0) return out;
  for (uint32_t part = 0; a.part_starts[part] < a.length; ++part) {
    const std::string_view text(a.data + a.part_starts[part], a.part_starts[part + 1] - a.part_starts[part]);
    if (a.part_kinds[part] == TextType::NulChar) {
      out += "{NUL}";
    } else if (a.part_kinds[part] == TextType::EntityRef) {
      out += "{" + std::string(text) + "}";
    } else {
      out += text;
    }
  }
  return out;
}

// Keeps absent and empty apart: a null pointer prints as a dash, an empty text as two quotes.
std::string raw(const char* data, uint32_t length) {
  return data == nullptr ? std::string("-") : "'" + std::string(data, length) + "'";
}

// Each detail begins with a space, so it can follow the kind's name directly. The casts rely on
// the parser passing the detail type that belongs to the kind.
std::string block_details(BlockType kind, const void* detail) {
  switch (kind) {
    case BlockType::BulletList: {
      auto* d = static_cast<const BulletListDetail*>(detail);
      return " tight=" + std::to_string(d->tight) + " bullet=" + std::string(1, d->bullet);
    }
    case BlockType::OrderedList: {
      auto* d = static_cast<const OrderedListDetail*>(detail);
      return " start=" + std::to_string(d->first_number) + " tight=" + std::to_string(d->tight) +
             " delimiter=" + std::string(1, d->delimiter);
    }
    case BlockType::ListItem: {
      auto* d = static_cast<const ListItemDetail*>(detail);
      if (!d->has_checkbox) return "";
      return " task=" + std::string(1, d->checkbox_char) + "@" + std::to_string(d->checkbox_offset);
    }
    case BlockType::Heading:
      return " depth=" + std::to_string(static_cast<const HeadingDetail*>(detail)->depth);
    case BlockType::CodeBlock: {
      auto* d = static_cast<const CodeBlockDetail*>(detail);
      // A fence character of zero prints as the digit 0, which keeps a NUL byte out of the trace.
      std::string out = " fence=" + (d->fence ? std::string(1, d->fence) : std::string("0"));
      if (d->info_string.length) out += " info='" + attribute(d->info_string) + "'";
      if (d->language.length) out += " language='" + attribute(d->language) + "'";
      if (d->file_name.length) out += " file='" + attribute(d->file_name) + "'";
      if (d->meta) out += " meta=" + raw(d->meta, d->meta_length);
      if (d->marked_line_count) {
        out += " marked=";
        for (uint32_t i = 0; i < d->marked_line_count; ++i) out += (i ? "," : "") + std::to_string(d->marked_lines[i]);
      }
      return out;
    }
    case BlockType::Table: {
      auto* d = static_cast<const TableDetail*>(detail);
      std::string out = " columns=" + std::to_string(d->columns) + " head=" + std::to_string(d->head_rows) +
                        " body=" + std::to_string(d->body_rows) + " dashes=";
      for (uint32_t i = 0; i < d->columns; ++i) out += (i ? "," : "") + std::to_string(d->column_dashes[i]);
      return out;
    }
    case BlockType::HeaderCell:
    case BlockType::DataCell: {
      // Indexed by the alignment's numeric value, which must lie from 0 to 3; value 0 prints
      // nothing.
      static const char* const kAligns[] = {"", " align=left", " align=center", " align=right"};
      return kAligns[static_cast<uint32_t>(static_cast<const CellDetail*>(detail)->alignment)];
    }
    case BlockType::Component: {
      auto* d = static_cast<const ComponentDetail*>(detail);
      return " name=" + attribute(d->name) + " attrs=" + raw(d->attrs, d->attrs_length) +
             " title=" + raw(d->title, d->title_length);
    }
    case BlockType::Slot:
    case BlockType::Alert:
      return " name=" + attribute(*static_cast<const TextAttribute*>(detail));
    default:
      return "";
  }
}

std::string span_details(SpanType kind, const void* detail) {
  switch (kind) {
    case SpanType::Link:
    case SpanType::Image: {
      auto* d = static_cast<const LinkDetail*>(detail);
      std::string out = " dest='" + attribute(d->destination) + "'";
      if (d->title.length) out += " title='" + attribute(d->title) + "'";
      if (d->attrs) out += " attrs=" + raw(d->attrs, d->attrs_length);
      if (d->auto_link) out += " auto";
      return out;
    }
    case SpanType::WikiLink: {
      auto* d = static_cast<const WikiLinkDetail*>(detail);
      return " target='" + attribute(d->target) + "'@" + std::to_string(d->source_offset);
    }
    case SpanType::WikiEmbed: {
      auto* d = static_cast<const WikiEmbedDetail*>(detail);
      return " target='" + attribute(d->target) + "' size='" + attribute(d->size_spec) + "'@" +
             std::to_string(d->source_offset);
    }
    case SpanType::InlineComponent: {
      auto* d = static_cast<const InlineComponentDetail*>(detail);
      return " name=" + attribute(d->name) + " attrs=" + raw(d->attrs, d->attrs_length);
    }
    // Math spans are listed so that they do not reach the default branch, which would read a
    // non-null detail as an AttrText.
    case SpanType::InlineMath:
    case SpanType::DisplayMath:
      return "";
    default: {
      // A null detail means no attributes and prints nothing, so a plain emphasis stays
      // <Emphasis>.
      if (detail == nullptr) return "";
      auto* d = static_cast<const AttrText*>(detail);
      return " attrs=" + raw(d->data, d->length);
    }
  }
}

Recorder& recorder(void* userdata) { return *static_cast<Recorder*>(userdata); }

int on_enter_block(BlockType kind, const void* detail, void* userdata) {
  Recorder& r = recorder(userdata);
  r.flush();
  EXPECT_TRUE(r.spans.empty()) << "a block entered inside a span";
  // The Document block is pushed even when it is not printed, so its leave call finds a match.
  r.blocks.push_back({static_cast<uint32_t>(kind), detail});
  if (kind != BlockType::Document || r.options.keep_document)
    r.trace.events += "<" + std::string(kBlockNames[static_cast<uint32_t>(kind)]) + block_details(kind, detail) + ">";
  return r.answer(r.enter_block_calls, r.options.abort_on_enter_block);
}

int on_leave_block(BlockType kind, const void* detail, void* userdata) {
  Recorder& r = recorder(userdata);
  r.flush();
  EXPECT_TRUE(r.spans.empty()) << "a block left with a span open";
  r.leave(r.blocks, static_cast<uint32_t>(kind), detail, "block");
  if (kind != BlockType::Document || r.options.keep_document)
    r.trace.events += "</" + std::string(kBlockNames[static_cast<uint32_t>(kind)]) + ">";
  return r.answer(r.leave_block_calls, r.options.abort_on_leave_block);
}

int on_enter_span(SpanType kind, const void* detail, void* userdata) {
  Recorder& r = recorder(userdata);
  r.flush();
  r.trace.events += "<" + std::string(kSpanNames[static_cast<uint32_t>(kind)]) + span_details(kind, detail) + ">";
  r.spans.push_back({static_cast<uint32_t>(kind), detail});
  return r.answer(r.enter_span_calls, r.options.abort_on_enter_span);
}

int on_leave_span(SpanType kind, const void* detail, void* userdata) {
  Recorder& r = recorder(userdata);
  r.flush();
  r.leave(r.spans, static_cast<uint32_t>(kind), detail, "span");
  r.trace.events += "</" + std::string(kSpanNames[static_cast<uint32_t>(kind)]) + ">";
  return r.answer(r.leave_span_calls, r.options.abort_on_leave_span);
}

int on_text(TextType kind, const char* data, uint32_t size, void* userdata) {
  Recorder& r = recorder(userdata);
  // Text of the same kind is joined, so a run split as ab and c prints like abc. Line breaks are
  // exempt: each one starts a new run and so gets its own marker.
  if (r.pending_kind != static_cast<int>(kind) || kind == TextType::SoftBreak || kind == TextType::HardBreak) {
    r.flush();
    r.pending_kind = static_cast<int>(kind);
  }
  r.pending.append(data, size);
  return r.answer(r.text_calls, r.options.abort_on_text);
}

void on_log(const char* message, void* userdata) { recorder(userdata).trace.log.emplace_back(message); }

}  // namespace

Trace trace(std::string_view markdown, const TraceOptions& options) {
  Recorder r;
  r.options = options;
  const MarkdownParser parser{QOLM_ABI_VERSION, options.flags, on_enter_block, on_leave_block, on_enter_span,
                              on_leave_span, on_text, on_log, nullptr};
  r.trace.result = markdown_parse(markdown.data(), static_cast<uint32_t>(markdown.size()), &parser, &r);
  // After an abort, text may still be waiting because no later callback flushed it.
  r.flush();
  // A parse that was aborted stops in the middle, so open blocks and spans are an error only when
  // the result is 0.
  if (r.trace.result == 0) {
    EXPECT_TRUE(r.blocks.empty() && r.spans.empty()) << "a finished parse left blocks or spans open";
  }
  return r.trace;
}

std::string render_trace(std::string_view markdown, uint32_t flags) {
  TraceOptions options;
  options.flags = flags;
  return trace(markdown, options).events;
}

// The block name is wrapped around the expected text without details. A Heading prints its depth
// in the opening tag, so such a block has to be written out in the events instead.
void expect_traces(const std::vector<TraceCase>& cases, uint32_t flags, std::string_view block) {
  const std::string open = block.empty() ? "" : "<" + std::string(block) + ">";
  const std::string close = block.empty() ? "" : "</" + std::string(block) + ">";
  for (const TraceCase& c : cases) EXPECT_EQ(render_trace(c.markdown, flags), open + c.events + close) << c.name;
}

}  // namespace qolm::testing
