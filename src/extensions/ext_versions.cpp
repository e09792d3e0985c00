/*
 * Orders version texts by splitting each into numbers and an optional suffix, and checks bundle
 * paths one segment at a time. Splitting has no failure case: any text yields at least one number,
 * so compare_versions gives an answer for malformed versions too.
 */
#include "extensions/ext_versions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {

namespace {

struct VersionParts {
  std::vector<std::uint64_t> numbers;
  bool has_suffix = false;
  // Points into the text given to version_parts and must not outlive it.
  std::string_view suffix;
};

std::uint64_t piece_number(std::string_view piece) {
  piece = trim_unicode(piece);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The whole piece has to be digits: "3b" counts 0, not 3, and so does a number too large for 64
  // bits.
  return error == std::errc{} && end == piece.data() + piece.size() ? value : 0;
}

VersionParts version_parts(std::string_view text) {
  text = trim_unicode(text);
  VersionParts parts;
  // The suffix is cut off before the dots are split, so "1.2.0-rc.1" gives the numbers 1, 2, 0 and
  // the suffix "rc.1".
  const std::size_t cut = text.find_first_of("-+");
  if (cut != std::string_view::npos) {
    parts.has_suffix = true;
    parts.suffix = text.substr(cut + 1);
    text = text.substr(0, cut);
  }
  for (;;) {
    const std::size_t dot = text.find('.');
    parts.numbers.push_back(piece_number(text.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

bool is_bundle_segment(std::string_view segment) {
  return !segment.empty() && segment.size() <= 64 && segment != "." && segment != ".." &&
         std::ranges::all_of(segment, [](char c) { return is_ascii_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

}  // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  const VersionParts left = version_parts(a);
  const VersionParts right = version_parts(b);
  const std::size_t count = std::max(left.numbers.size(), right.numbers.size());
  // The shorter list is padded with zeros, which makes "1.2" and "1.2.0" equal.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t l = i < left.numbers.size() ? left.numbers[i] : 0;
    const std::uint64_t r = i < right.numbers.size() ? right.numbers[i] : 0;
    if (l != r) return l <=> r;
  }
  if (left.has_suffix != right.has_suffix) {
    return left.has_suffix ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Bytewise order puts "rc10" before "rc2".
  return left.suffix.compare(right.suffix) <=> 0;
}

bool version_newer(std::string_view a, std::string_view b) { return compare_versions(a, b) > 0; }

bool newest_version_first(std::string_view a, std::string_view b) { return version_newer(a, b); }

bool is_valid_bundle_path(std::string_view path) {
  if (path.empty() || path.size() > 128 || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return false;
  }
  for (;;) {
    const std::size_t slash = path.find('/');
    // A leading, trailing or doubled "/" produces an empty segment, which is refused here.
    if (!is_bundle_segment(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace quelto
