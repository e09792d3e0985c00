/*
 * Cleans UTF-8 text for display by walking byte offsets and copying whole characters. The three
 * text functions are independent, but page_text.cpp applies them in a fixed order: decode
 * references, collapse white space, truncate. That way the limit counts the characters a reader
 * sees, not the markup that stood for them.
 */
#include "server/linkpreview/preview_text.h"

#include <algorithm>

#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

// A stray continuation byte or invalid lead counts as one byte, so a scan moves forward on
// malformed input too. The length may reach past the end of a cut-off sequence, so callers clamp
// their offset.
std::size_t utf8_char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Names are compared with case: "&AMP;" finds nothing here and stays as written.
std::optional<std::string> named_reference(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kNames{{
      {"amp", "&"},
      {"lt", "<"},
      {"gt", ">"},
      {"quot", "\""},
      {"apos", "'"},
      {"nbsp", "\u00A0"},
      {"hellip", "\u2026"},
      {"mdash", "\u2014"},
      {"ndash", "\u2013"},
      {"lsquo", "'"},
      {"rsquo", "'"},
      {"ldquo", "\u201C"},
      {"rdquo", "\u201D"},
      {"middot", "\u00B7"},
      {"bull", "\u2022"},
  }};
  for (const auto& [known, text] : kNames) {
    if (known == name) return std::string(text);
  }
  return std::nullopt;
}

// Takes the part after "#": "x41" is read in base 16 as 65 and gives "A".
std::optional<std::string> numeric_reference(std::string_view digits) {
  int base = 10;
  if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars must use up all the digits: "12ab" stops at "a" and is refused, as is a number too
  // large for 32 bits.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  std::string out;
  append_utf8(out, static_cast<char32_t>(value));
  return out;
}

// The reference "&...;" at the start of `text` (group: "#x?[0-9A-Za-z]+" or "[a-zA-Z][a-zA-Z0-9]*"),
// as the length of its body, or 0 when there is none.
std::size_t reference_body_length(std::string_view text) {
  // Counts from just after the ampersand: in "&#39;" the semicolon is at index 4, so the result is
  // 3, the length of "#39".
  std::size_t at = 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    const std::size_t start = at;
    while (at < text.size() && is_ascii_alnum(text[at])) ++at;
    if (at == start) return 0;
  } else {
    if (at >= text.size() || !is_ascii_alpha(text[at])) return 0;
    while (at < text.size() && is_ascii_alnum(text[at])) ++at;
  }
  return at < text.size() && text[at] == ';' ? at - 1 : 0;
}

}  // namespace

// Each round copies one word and drops the white space after it: " a \n b " becomes "a b".
std::string collapse_whitespace(std::string_view text) {
  std::string out;
  for (std::string_view rest = trim_unicode(text); !rest.empty(); rest = trim_start_unicode(rest)) {
    if (!out.empty()) out += ' ';
    std::size_t end = 0;
    while (end < rest.size() && leading_space_length(rest.substr(end)) == 0) {
      end += utf8_char_length(static_cast<unsigned char>(rest[end]));
    }
    end = std::min(end, rest.size());
    out.append(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  return out;
}

// Characters are code points, not bytes: "héllo" cut to 2 keeps the three bytes of "hé" and adds
// the ellipsis. Text of exactly `count` characters comes back unchanged.
std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t kept = 0; kept < count && at < text.size(); ++kept) {
    at += utf8_char_length(static_cast<unsigned char>(text[at]));
  }
  at = std::min(at, text.size());
  if (at == text.size()) return std::string(text);
  return std::string(text.substr(0, at)) + "\u2026";
}

// A single pass that does not look again at what it has written: "&amp;lt;" becomes "&lt;", not
// "<".
std::string decode_html_entities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    out.append(text.substr(0, amp));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp);
    const std::size_t body = reference_body_length(text);
    // An ampersand that starts no reference, as in "AT&T", is copied alone and the scan resumes
    // right after it.
    if (body == 0) {
      out += '&';
      text.remove_prefix(1);
      continue;
    }
    const std::string_view name = text.substr(1, body);
    auto replaced = name.front() == '#' ? numeric_reference(name.substr(1)) : named_reference(name);
    // The 2 covers the ampersand and the semicolon; an unknown reference is copied whole.
    out += replaced ? *replaced : std::string(text.substr(0, body + 2));
    text.remove_prefix(body + 2);
  }
  return out;
}

Response preview_error(std::string_view error) {
  // nlohmann's dump throws on invalid UTF-8, so the text is repaired first.
  return Response::json(400, nlohmann::json{{"error", utf8_lossy(error)}}.dump());
}

}  // namespace quelto
