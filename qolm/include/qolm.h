/*
 * qolm: the Markdown engine of quelto.
 *
 * The parser reports a UTF-8 Markdown text as a stream of callbacks (blocks and spans entered and
 * left, runs of text); the HTML renderer turns that stream into HTML; the repair pass makes partial
 * Markdown well formed. Plain C interface, usable from C and C++. No global mutable state: every
 * call builds its own context and releases all memory before it returns.
 *
 * Kinds and flags are listed once, as X-macros, and spelled per language: in C++ they are scoped
 * (`BlockType::Paragraph`, `ParseFlag::Tables`), in C they carry the type as prefix
 * (`BlockType_Paragraph`, `ParseFlag_Tables`). The values are the ABI.
 */
#ifndef QOLM_H
#define QOLM_H

#include <stdint.h>

#define QOLM_ABI_VERSION 0u

#define QOLM_BLOCK_TYPES(X)                                                                          \
  X(Document, 0) X(Quote, 1) X(BulletList, 2) X(OrderedList, 3) X(ListItem, 4) X(ThematicBreak, 5)   \
  X(Heading, 6) X(CodeBlock, 7) X(HtmlBlock, 8) X(Paragraph, 9) X(Table, 10) X(TableHead, 11)        \
  X(TableBody, 12) X(TableRow, 13) X(HeaderCell, 14) X(DataCell, 15) X(YamlBlock, 16)                \
  X(Component, 17) X(Slot, 18) X(Alert, 19)

#define QOLM_SPAN_TYPES(X)                                                                           \
  X(Emphasis, 0) X(Strong, 1) X(Link, 2) X(Image, 3) X(CodeSpan, 4) X(Strikethrough, 5)              \
  X(InlineMath, 6) X(DisplayMath, 7) X(WikiLink, 8) X(WikiEmbed, 9) X(Underline, 10)                 \
  X(InlineComponent, 11) X(AttrSpan, 12) X(Highlight, 13)

#define QOLM_TEXT_TYPES(X)                                                                           \
  X(PlainText, 0) X(NulChar, 1) X(HardBreak, 2) X(SoftBreak, 3) X(EntityRef, 4) X(CodeText, 5)       \
  X(RawHtml, 6) X(MathText, 7)

#define QOLM_CELL_ALIGNS(X) X(Unset, 0) X(Left, 1) X(Center, 2) X(Right, 3)

#define QOLM_PARSE_FLAGS(X)                                                                          \
  X(CollapseSpaces, 0x1u) X(LenientHeadings, 0x2u) X(BareUrls, 0x4u) X(BareEmails, 0x8u)             \
  X(NoIndentedCode, 0x10u) X(NoHtmlBlocks, 0x20u) X(NoInlineHtml, 0x40u) X(Tables, 0x100u)           \
  X(Strikethrough, 0x200u) X(BareWww, 0x400u) X(TaskLists, 0x800u) X(Math, 0x1000u)                  \
  X(WikiLinks, 0x2000u) X(Underline, 0x4000u) X(HardSoftBreaks, 0x8000u) X(FrontMatter, 0x10000u)    \
  X(Components, 0x20000u) X(Attributes, 0x40000u) X(Alerts, 0x80000u) X(Highlight, 0x100000u)

#define QOLM_RENDER_FLAGS(X)                                                                         \
  X(Debug, 0x1u) X(VerbatimEntities, 0x2u) X(SkipBom, 0x4u) X(FullDocument, 0x8u)                    \
  X(SourceMap, 0x10u) X(RepairPartial, 0x100u)

#define QOLM_SCOPED_ENUMERATOR(name, value) name = value,

#ifdef __cplusplus
enum class BlockType : uint32_t { QOLM_BLOCK_TYPES(QOLM_SCOPED_ENUMERATOR) };
enum class SpanType : uint32_t { QOLM_SPAN_TYPES(QOLM_SCOPED_ENUMERATOR) };
enum class TextType : uint32_t { QOLM_TEXT_TYPES(QOLM_SCOPED_ENUMERATOR) };
enum class CellAlign : uint32_t { QOLM_CELL_ALIGNS(QOLM_SCOPED_ENUMERATOR) };
/* Flags stay plain unsigned words so that they combine with | without casts. */
namespace ParseFlag {
enum : uint32_t { QOLM_PARSE_FLAGS(QOLM_SCOPED_ENUMERATOR) };
}
namespace RenderFlag {
enum : uint32_t { QOLM_RENDER_FLAGS(QOLM_SCOPED_ENUMERATOR) };
}
#else
#define QOLM_BLOCK_ENUMERATOR(name, value) BlockType_##name = value,
#define QOLM_SPAN_ENUMERATOR(name, value) SpanType_##name = value,
#define QOLM_TEXT_ENUMERATOR(name, value) TextType_##name = value,
#define QOLM_ALIGN_ENUMERATOR(name, value) CellAlign_##name = value,
#define QOLM_PARSE_FLAG_ENUMERATOR(name, value) ParseFlag_##name = value,
#define QOLM_RENDER_FLAG_ENUMERATOR(name, value) RenderFlag_##name = value,
typedef uint32_t BlockType;
typedef uint32_t SpanType;
typedef uint32_t TextType;
typedef uint32_t CellAlign;
enum { QOLM_BLOCK_TYPES(QOLM_BLOCK_ENUMERATOR) };
enum { QOLM_SPAN_TYPES(QOLM_SPAN_ENUMERATOR) };
enum { QOLM_TEXT_TYPES(QOLM_TEXT_ENUMERATOR) };
enum { QOLM_CELL_ALIGNS(QOLM_ALIGN_ENUMERATOR) };
enum { QOLM_PARSE_FLAGS(QOLM_PARSE_FLAG_ENUMERATOR) };
enum { QOLM_RENDER_FLAGS(QOLM_RENDER_FLAG_ENUMERATOR) };
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The parsed form of a destination, title, name or info string. `parts` split `data` into runs of
 * PlainText, NulChar and EntityRef; part_starts has one entry more than there are parts, equal to
 * `length`. Escapes are already resolved in `data`; entity parts are still written as in the text. */
typedef struct TextAttribute {
  const char* data;
  uint32_t length;
  const TextType* part_kinds;
  const uint32_t* part_starts;
} TextAttribute;

/* Raw attribute text between "{" and the matching "}", not interpreted by the parser. */
typedef struct AttrText {
  const char* data;
  uint32_t length;
} AttrText;

typedef struct BulletListDetail {
  int tight;
  char bullet;
} BulletListDetail;

typedef struct OrderedListDetail {
  uint32_t first_number;
  int tight;
  char delimiter;
} OrderedListDetail;

typedef struct ListItemDetail {
  int has_checkbox;
  char checkbox_char;
  uint32_t checkbox_offset;
} ListItemDetail;

typedef struct HeadingDetail {
  uint32_t depth;
} HeadingDetail;

typedef struct CodeBlockDetail {
  TextAttribute info_string;
  TextAttribute language;
  char fence;
  TextAttribute file_name;
  const char* meta; /* NUL-terminated, or null */
  uint32_t meta_length;
  const uint32_t* marked_lines;
  uint32_t marked_line_count;
} CodeBlockDetail;

typedef struct TableDetail {
  uint32_t columns;
  uint32_t head_rows;
  uint32_t body_rows;
  const uint32_t* column_dashes;
} TableDetail;

typedef struct CellDetail {
  CellAlign alignment;
} CellDetail;

typedef struct ComponentDetail {
  TextAttribute name;
  const char* attrs;
  uint32_t attrs_length;
  const char* title;
  uint32_t title_length;
} ComponentDetail;

typedef struct LinkDetail {
  TextAttribute destination;
  TextAttribute title;
  const char* attrs;
  uint32_t attrs_length;
  int auto_link;
} LinkDetail;

typedef struct WikiLinkDetail {
  TextAttribute target;
  uint32_t source_offset;
} WikiLinkDetail;

typedef struct WikiEmbedDetail {
  TextAttribute target;
  TextAttribute size_spec;
  uint32_t source_offset;
} WikiEmbedDetail;

typedef struct InlineComponentDetail {
  TextAttribute name;
  const char* attrs;
  uint32_t attrs_length;
} InlineComponentDetail;

/* The callback record. Every detail and text pointer is valid only during the call receiving it.
 * A structure callback returning non-zero aborts the parse; markdown_parse then returns that value. */
typedef struct MarkdownParser {
  uint32_t abi_version; /* must be QOLM_ABI_VERSION */
  uint32_t flags;       /* ParseFlag bits */
  int (*enter_block)(BlockType kind, const void* detail, void* userdata);
  int (*leave_block)(BlockType kind, const void* detail, void* userdata);
  int (*enter_span)(SpanType kind, const void* detail, void* userdata);
  int (*leave_span)(SpanType kind, const void* detail, void* userdata);
  int (*text)(TextType kind, const char* data, uint32_t size, void* userdata);
  void (*log_message)(const char* message, void* userdata); /* optional */
  void* reserved;                                           /* must be null */
} MarkdownParser;

/* Returns 0 when the whole text was reported, -1 on an unsupported abi_version or exhausted memory,
 * otherwise the non-zero value a callback returned. */
int markdown_parse(const char* text, uint32_t size, const MarkdownParser* parser, void* userdata);

/* Receives consecutive pieces of a result; the caller concatenates them. */
typedef void (*MarkdownOutput)(const char* data, uint32_t size, void* userdata);

typedef struct HtmlRenderOptions {
  const char* title;      /* NUL-terminated, or null: takes precedence over the front-matter title */
  const char* stylesheet; /* NUL-terminated, or null: linked from the document head */
} HtmlRenderOptions;

/* Renders the text to HTML through `output`. parser_flags are ParseFlag bits, render_flags RenderFlag
 * bits; options may be null. Returns 0, or the parser's failure result (-1). */
int markdown_to_html(const char* text, uint32_t size, MarkdownOutput output, void* userdata,
                     uint32_t parser_flags, uint32_t render_flags, const HtmlRenderOptions* options);

/* Makes partial Markdown renderable; calls `output` once with the whole result when it is not
 * empty. Returns 0, or -1 when memory ran out. */
int markdown_repair_partial(const char* text, uint32_t size, MarkdownOutput output, void* userdata);

#ifdef __cplusplus
}
#endif

#endif /* QOLM_H */
