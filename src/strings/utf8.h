#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// Length of the valid UTF-8 prefix of `text` (the whole text when it is valid).
std::size_t valid_utf8_prefix(std::string_view text);

inline bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

// `valid_utf8_prefix` of a text that arrives in pieces, checked as they come; a sequence may be cut
// between two pieces.
class Utf8Check {
 public:
  void feed(std::string_view piece);
  // Once every piece was fed: the offset of the first byte that does not begin a well-formed
  // sequence (a sequence cut off by the end included), or no value when the whole text is valid.
  std::optional<std::size_t> finish() const;

 private:
  std::size_t fed_ = 0;       // bytes fed before
  std::string cut_sequence_;  // the start of a sequence the last piece cut off
  std::optional<std::size_t> invalid_at_;
};

// The number of UTF-16 code units the valid UTF-8 text needs.
std::size_t utf16_length(std::string_view utf8);

// `text` with every maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

// A path as text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The first `count` characters (Unicode scalar values) of the valid UTF-8 text; the whole text when it
// has no more than that.
std::string_view first_characters(std::string_view utf8, std::size_t count);

// U+FFFD, which stands in for what cannot be decoded.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quelto
