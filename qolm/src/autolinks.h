// Autolinks: "<scheme:...>" and "<address@domain>" in angle brackets, and the extended forms found in
// plain text (www links, http/https/ftp URLs, e-mail addresses).
#pragma once

#include <cstddef>
#include <string_view>

namespace qolm {

enum class AutolinkKind { None, Url, Email, Www };

struct AutolinkMatch {
  AutolinkKind kind = AutolinkKind::None;
  size_t begin = 0;  // of the link text
  size_t end = 0;
};

// "<" at `pos`: the bracketed autolink there (text without the brackets), if any.
AutolinkMatch match_bracketed_autolink(std::string_view text, size_t pos);

struct BareAutolinkKinds {
  bool urls;
  bool emails;
  bool www;
};

// The first extended autolink inside text[from, to); `text` as a whole gives the context before.
AutolinkMatch find_bare_autolink(std::string_view text, size_t from, size_t to, BareAutolinkKinds kinds);

}  // namespace qolm
