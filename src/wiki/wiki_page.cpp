// Indexing one page: its title and its wiki links with positions, context and resolved targets.
#include <qolm.h>

#include <algorithm>

#include "links/wiki_targets.h"
#include "renderer/line_scan.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"
#include "text/read_text.h"
#include "util/path_within.h"
#include "wiki/wiki_index.h"

namespace quelto {
namespace {

constexpr std::uint32_t kWikiParseFlags = 0x1F7F0C;
constexpr std::size_t kMaxTitleChars = 200;
constexpr std::size_t kMaxContextChars = 160;

// One link as the parser reported it. The target is copied because the parser's text is only
// borrowed during the callback; the offset counts bytes from the start of the parsed text.
struct RecordedLink {
  std::string target;
  std::uint32_t source_offset;
  bool embed;
};

int ignore_block(BlockType, const void*, void*) { return 0; }
int ignore_span(SpanType, const void*, void*) { return 0; }
int ignore_text(TextType, const char*, std::uint32_t, void*) { return 0; }

// The kind decides which struct `detail` points to, so the cast has to follow the check. Other
// spans leave `target` null and are skipped, as are links with an empty target.
int collect_wiki_link(SpanType kind, const void* detail, void* userdata) {
  const TextAttribute* target = nullptr;
  std::uint32_t offset = 0;
  if (kind == SpanType::WikiLink) {
    const auto* link = static_cast<const WikiLinkDetail*>(detail);
    target = &link->target;
    offset = link->source_offset;
  } else if (kind == SpanType::WikiEmbed) {
    const auto* embed = static_cast<const WikiEmbedDetail*>(detail);
    target = &embed->target;
    offset = embed->source_offset;
  }
  if (target != nullptr && target->length > 0) {
    // `userdata` is the vector that recorded_links passes to markdown_parse.
    static_cast<std::vector<RecordedLink>*>(userdata)->push_back(
        {utf8_lossy({target->data, target->length}), offset, kind == SpanType::WikiEmbed});
  }
  return 0;
}

std::vector<RecordedLink> recorded_links(const std::string& text) {
  std::vector<RecordedLink> links;
  if (text.empty()) return links;
  const MarkdownParser parser{QOLM_ABI_VERSION, kWikiParseFlags, ignore_block, ignore_block, collect_wiki_link,
                              ignore_span,      ignore_text,     nullptr,      nullptr};
  // The length parameter is 32 bits wide. Clamping makes a longer text lose its tail, where a
  // plain cast would wrap to an arbitrary short length.
  markdown_parse(text.data(), static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX)), &parser,
                 &links);
  return links;
}

// The first `limit` characters of the text.
std::string_view first_chars(std::string_view text, std::size_t limit) {
  // Counts UTF-8 lead bytes and cuts just before the one that exceeds the limit, so a character is
  // not split. With limit 2, "aéb" counts "a" and "é", skips the second byte of "é", and stops at
  // "b" with three bytes kept.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == limit) return text.substr(0, i);
  }
  return text;
}

// Lines split at "\n", a trailing "\r" dropped from each.
std::vector<std::string_view> plain_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line = text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // The last piece is pushed before returning, so empty text gives one empty line and "a\n"
    // gives "a" and an empty line. Line numbers from PositionCursor therefore have an entry here.
    if (feed == std::string_view::npos) return lines;
    start = feed + 1;
  }
}

// The text after leading front matter, which ends at the first later line that trims to "---".
std::string_view body_after_front_matter(std::string_view text) {
  if (!text.starts_with("---\n") && !text.starts_with("---\r\n")) return text;
  std::size_t start = text.find('\n') + 1;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    if (trim_unicode(text.substr(start, end - start)) == "---") {
      return feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    }
    // Without a line feed this moves past the end and stops the loop. Front matter that is not
    // closed then counts as ordinary body text.
    start = end + 1;
  }
  return text;
}

// Takes the first "# " line with text after it. Indentation is ignored, "## " does not match, and
// a heading of blanks is passed over for the next one. The result is empty when there is none.
std::string page_title(std::string_view text) {
  for (const std::string_view line : plain_lines(body_after_front_matter(text))) {
    const std::string_view s = trim_start_unicode(line);
    if (!s.starts_with("# ")) continue;
    const std::string_view title = trim_unicode(s.substr(2));
    if (!title.empty()) return std::string(first_chars(title, kMaxTitleChars));
  }
  return {};
}

// `line` is 1-based, as PositionCursor reports it; a number past the end gives an empty context.
// The ellipsis is added only when first_chars really shortened the trimmed line.
std::string link_context(const std::vector<std::string_view>& lines, std::uint32_t line) {
  const std::string_view text = line <= lines.size() ? trim_unicode(lines[line - 1]) : std::string_view();
  const std::string_view head = first_chars(text, kMaxContextChars);
  return head.size() == text.size() ? std::string(text) : std::string(head) + "\u2026";
}

struct TextPosition {
  std::uint32_t line;
  std::uint32_t column;
};

// 1-based line and character column of byte offsets. Links come in document order, so each
// position continues from the previous one and a page with many links is walked once.
class PositionCursor {
 public:
  explicit PositionCursor(std::string_view text) : text_(text) {}

  TextPosition at(std::size_t offset) {
    offset = std::min(offset, text_.size());
    // An offset before the current one cannot be reached by walking forward, so the cursor starts
    // again from the top. The answer stays right, at the cost of a second walk.
    if (offset < offset_) *this = PositionCursor(text_);
    for (; offset_ < offset; ++offset_) {
      const auto byte = static_cast<unsigned char>(text_[offset_]);
      if (byte == '\n') {
        ++position_.line;
        position_.column = 1;
      } else if ((byte & 0xC0) != 0x80) {
        // Continuation bytes do not advance the column. In "é[[x" the link at byte 2 gets column
        // 2, since "é" takes two bytes but counts once.
        ++position_.column;
      }
    }
    return position_;
  }

 private:
  // A view, so the text must outlive the cursor.
  std::string_view text_;
  std::size_t offset_ = 0;
  TextPosition position_{1, 1};
};

// Gives what follows the first run of "#": "Page##Part" yields "Part", while "Page#A#B" keeps the
// later mark and yields "A#B".
std::string link_fragment(std::string_view target) {
  const std::size_t hash = target.find('#');
  if (hash == std::string_view::npos) return {};
  std::string_view fragment = target.substr(hash + 1);
  while (fragment.starts_with('#')) fragment.remove_prefix(1);
  return std::string(fragment);
}

}  // namespace

// Builds the index entry of one file. When the file is too large or cannot be read, the entry
// still carries path, key, time and size, with no title or links.
WikiPage index_wiki_file(const std::filesystem::path& path, const std::filesystem::path& vault, std::uint64_t modified,
                         std::uint64_t size) {
  WikiPage page{path, page_key(path), {}, {}, modified, size};
  // Relies on the size the caller passed in, so an oversized file is not read at all.
  if (size > kMaxIndexedFileSize) return page;
  const auto text = read_text_fallback(path);
  if (!text) return page;
  page.title = page_title(*text);

  // These views point into `*text`, which has to stay unchanged until the loop below is done.
  const std::vector<std::string_view> lines = plain_lines(*text);
  PositionCursor positions(*text);
  for (RecordedLink& recorded : recorded_links(*text)) {
    WikiPageLink link;
    link.raw_target = std::string(trim_unicode(recorded.target));
    // Resolved relative to this page. Targets that do not give a Markdown path are left out of the
    // index altogether.
    const std::optional<std::filesystem::path> resolved = resolve_new_md_path(path, link.raw_target);
    if (!resolved) continue;
    link.fragment = link_fragment(link.raw_target);
    link.embed = recorded.embed;
    const TextPosition position = positions.at(recorded.source_offset);
    link.line = position.line;
    link.column = position.column;
    link.context = link_context(lines, link.line);
    link.resolved_path = *resolved;

    std::error_code error;
    // Fails for a target that does not exist. Such a link is still recorded, with its resolved
    // path but without a key, which is how unresolved targets stay visible.
    const std::filesystem::path canonical = std::filesystem::canonical(*resolved, error);
    if (!error && std::filesystem::is_regular_file(canonical, error)) {
      link.exists = true;
      // The key comes from the canonical path, so links that reach one file through ".." or a
      // symbolic link share a key.
      link.target_key = page_key(canonical);
      link.in_vault = path_is_within(vault, canonical, NameCase::folded);
    }
    page.links.push_back(std::move(link));
  }
  return page;
}

}  // namespace quelto
