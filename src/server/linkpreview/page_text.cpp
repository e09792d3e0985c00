/*
 * Turns a fetched body into UTF-8 and takes a title and a description from it with regular
 * expressions, not an HTML parser. decode_page settles on one encoding and decode_as passes the
 * bytes to the decoder for it, with ICU for encodings that have no branch of their own.
 * page_metadata works on text that is already decoded, so decode_page comes first. The compiled
 * patterns are the only state shared between calls, and they do not change once built.
 */
#include "server/linkpreview/page_text.h"

#include <re2/re2.h>
#include <unicode/ucnv.h>

#include <memory>

#include "server/linkpreview/preview_text.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"
#include "text/gb18030.h"
#include "text/utf16.h"

namespace quelto {

namespace {

constexpr std::size_t kCharsetSearchBytes = 2048;

// Labels are written in lower case, because encoding_for_label lowers the page's label and then
// compares for equality; an entry with a capital would not match.
struct Label {
  std::string_view label;
  std::string_view encoding;  // the Encoding Standard's name, which ICU also knows
};

// The labels of the Encoding Standard that pages use in practice, by the encoding they stand for.
constexpr Label kLabels[] = {
    {"utf-8", "UTF-8"},           {"utf8", "UTF-8"},
    {"unicode-1-1-utf-8", "UTF-8"}, {"ascii", "windows-1252"},
    {"us-ascii", "windows-1252"}, {"iso-8859-1", "windows-1252"},
    {"iso8859-1", "windows-1252"}, {"latin1", "windows-1252"},
    {"l1", "windows-1252"},       {"cp1252", "windows-1252"},
    {"windows-1252", "windows-1252"}, {"x-cp1252", "windows-1252"},
    {"cp819", "windows-1252"},    {"iso_8859-1", "windows-1252"},
    {"gbk", "gb18030"},           {"gb2312", "gb18030"},
    {"gb18030", "gb18030"},       {"x-gbk", "gb18030"},
    {"chinese", "gb18030"},       {"csgb2312", "gb18030"},
    {"big5", "Big5"},             {"big5-hkscs", "Big5"},
    {"shift_jis", "Shift_JIS"},   {"shift-jis", "Shift_JIS"},
    {"sjis", "Shift_JIS"},        {"ms_kanji", "Shift_JIS"},
    {"windows-31j", "Shift_JIS"}, {"x-sjis", "Shift_JIS"},
    {"euc-jp", "EUC-JP"},         {"x-euc-jp", "EUC-JP"},
    {"iso-2022-jp", "ISO-2022-JP"}, {"euc-kr", "EUC-KR"},
    {"ks_c_5601-1987", "EUC-KR"}, {"windows-949", "EUC-KR"},
    {"koi8-r", "KOI8-R"},         {"koi8-u", "KOI8-U"},
    {"windows-1250", "windows-1250"}, {"windows-1251", "windows-1251"},
    {"cp1251", "windows-1251"},   {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"}, {"iso-8859-9", "windows-1254"},
    {"windows-1255", "windows-1255"}, {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"}, {"windows-1258", "windows-1258"},
    {"windows-874", "windows-874"}, {"iso-8859-2", "ISO-8859-2"},
    {"iso-8859-5", "ISO-8859-5"}, {"iso-8859-7", "ISO-8859-7"},
    {"iso-8859-15", "ISO-8859-15"}, {"utf-16le", "UTF-16LE"},
};

// Gives nullopt for an unknown label, which lets decode_page go on to its next source. For example
// " UTF8 " is trimmed and lowered to "utf8" and gives "UTF-8".
std::optional<std::string_view> encoding_for_label(std::string_view label) {
  const std::string key = ascii_lower(trim_unicode(label));
  for (const Label& known : kLabels) {
    if (known.label == key) return known.encoding;
  }
  // A bare "utf-16" names no byte order and is read as little-endian.
  if (key == "utf-16") return "UTF-16LE";
  if (key == "utf-16be") return "UTF-16BE";
  return std::nullopt;
}

// Walks the parts between semicolons: "text/html; charset=GBK" gives "text/html", then
// "charset=GBK", whose label stands for gb18030. The first charset part ends the search even when
// its label is unknown.
std::optional<std::string_view> content_type_encoding(std::string_view content_type) {
  for (std::size_t start = 0; start <= content_type.size();) {
    // find gives npos for the last part, so the end is clamped to the size; start then becomes
    // size + 1 and the loop stops.
    const std::size_t end = std::min(content_type.find(';', start), content_type.size());
    const std::string_view part = trim_unicode(content_type.substr(start, end - start));
    if (part.starts_with("charset=") || part.starts_with("Charset=")) return encoding_for_label(part.substr(8));
    start = end + 1;
  }
  return std::nullopt;
}

// Finds both <meta charset="gbk"> and the older content="text/html; charset=gbk", since it looks
// for the word and the equals sign and not for a tag. Only the first match counts.
std::optional<std::string_view> declared_encoding(std::string_view body) {
  static const RE2 charset(R"((?i)charset\s*=\s*["']?\s*([a-zA-Z0-9_\-]+))");
  // The encoding is still unknown here, so the bytes are made valid UTF-8 for RE2; ASCII markup
  // comes through unchanged.
  const std::string head = utf8_lossy(body.substr(0, kCharsetSearchBytes));
  std::string label;
  if (!RE2::PartialMatch(head, charset, &label)) return std::nullopt;
  return encoding_for_label(label);
}

// Converts through ICU in a single call. If a converter cannot be opened or the conversion reports
// an error, the bytes are read as UTF-8 instead, so the caller gets text in each case.
std::string decode_with_icu(std::string_view bytes, std::string_view encoding) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> from(ucnv_open(std::string(encoding).c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return utf8_lossy(bytes);
  std::unique_ptr<UConverter, decltype(&ucnv_close)> to(ucnv_open("UTF-8", &status), ucnv_close);
  if (U_FAILURE(status)) return utf8_lossy(bytes);
  // Room for three output bytes per input byte and a small reserve: the windows-1252 byte 0x80
  // becomes the three bytes of the euro sign, and 10 input bytes get 46. Output that did not fit
  // would be a failure status and take the fallback below.
  std::string out(bytes.size() * 3 + 16, '\0');
  char* target = out.data();
  const char* source = bytes.data();
  // The null pivot arguments make ICU use its own intermediate buffer, which it allows only when
  // the whole input is flushed in one call. The call moves target to the end of the output, which
  // gives the final size.
  ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(), nullptr,
                 nullptr, nullptr, nullptr, true, true, &status);
  if (U_FAILURE(status)) return utf8_lossy(bytes);
  out.resize(static_cast<std::size_t>(target - out.data()));
  return out;
}

std::string decode_as(std::string_view bytes, std::string_view encoding) {
  if (encoding == "UTF-8") return utf8_lossy(bytes);
  if (encoding == "gb18030") return decode_gb18030(bytes);
  if (encoding == "UTF-16LE") return decode_utf16(bytes, ByteOrder::little_endian);
  if (encoding == "UTF-16BE") return decode_utf16(bytes, ByteOrder::big_endian);
  return decode_with_icu(bytes, encoding);
}

// The s flag lets a title run over several lines, and the lazy group stops at the first closing
// tag. The attribute pattern takes quoted values only: group 2 holds a double-quoted value, group
// 3 a single-quoted one.
struct MetaPatterns {
  RE2 title{R"((?is)<title[^>]*>(.*?)</title>)"};
  RE2 meta_tag{R"((?is)(<meta\b[^>]*>))"};
  RE2 attribute{R"re((?i)([a-zA-Z_:][-\w:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"};
};

// Compiled on the first call and kept; initialisation of a local static is thread-safe, and so is
// matching with a const RE2.
const MetaPatterns& meta_patterns() {
  static const MetaPatterns compiled;
  return compiled;
}

// Returns the cleaned content of the first meta tag whose key equals `wanted` and whose text is
// not empty. Keys are lowered, so `wanted` must be lower case. For "description", <meta
// name="Description" content=" A &amp; B "> gives "A & B".
std::optional<std::string> meta_content(std::string_view html, std::string_view wanted) {
  const MetaPatterns& p = meta_patterns();
  re2::StringPiece rest(html.data(), html.size());
  std::string tag;
  while (RE2::FindAndConsume(&rest, p.meta_tag, &tag)) {
    std::optional<std::string> key;
    std::optional<std::string> content;
    re2::StringPiece attributes(tag);
    std::string name, double_quoted, single_quoted;
    while (RE2::FindAndConsume(&attributes, p.attribute, &name, &double_quoted, &single_quoted)) {
      const std::string lower = ascii_lower(name);
      // At most one group holds text. With content="" both are empty, and the tag is passed over
      // below once its cleaned text proves empty.
      const std::string& value = !double_quoted.empty() ? double_quoted : single_quoted;
      if (lower == "name" || lower == "property" || lower == "itemprop") key = ascii_lower(value);
      if (lower == "content") content = value;
      double_quoted.clear();
      single_quoted.clear();
    }
    if (key != wanted || !content) continue;
    // References are decoded first, so that "&nbsp;" has become white space by the time runs are
    // collapsed.
    const std::string cleaned = collapse_whitespace(decode_html_entities(*content));
    if (!cleaned.empty()) return truncate_chars(cleaned, 240);
  }
  return std::nullopt;
}

}  // namespace

std::string decode_page(std::string_view body, std::string_view content_type) {
  // The mark itself is cut off so that it does not show up as a character in the text.
  if (body.starts_with("\xEF\xBB\xBF")) return utf8_lossy(body.substr(3));
  if (body.starts_with("\xFE\xFF")) return decode_utf16(body.substr(2), ByteOrder::big_endian);
  if (body.starts_with("\xFF\xFE")) return decode_utf16(body.substr(2), ByteOrder::little_endian);
  auto encoding = content_type_encoding(content_type);
  if (!encoding) encoding = declared_encoding(body);
  return decode_as(body, encoding.value_or("UTF-8"));
}

PageMetadata page_metadata(std::string_view html) {
  PageMetadata metadata;
  std::string title;
  if (RE2::PartialMatch(re2::StringPiece(html.data(), html.size()), meta_patterns().title, &title)) {
    metadata.title = truncate_chars(collapse_whitespace(decode_html_entities(title)), 160);
  }
  // The assignment is also the test: the first name that yields text ends the loop, and desc stays
  // empty when neither does.
  for (std::string_view wanted : {"description", "og:description"}) {
    if ((metadata.desc = meta_content(html, wanted))) break;
  }
  return metadata;
}

}  // namespace quelto
