#include "autolinks.h"

#include "byte_mask.h"
#include "char_class.h"

namespace qolm {

namespace {

bool is_email_local_char(char c) {
  return is_ascii_alnum(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Domain labels of letters, digits and "-", 1 to 63 long, not starting or ending with "-".
size_t scan_email_domain(std::string_view s, size_t p) {
  while (true) {
    const size_t label = p;
    while (p < s.size() && (is_ascii_alnum(s[p]) || s[p] == '-') && p - label < 64) ++p;
    const size_t length = p - label;
    if (length == 0 || length > 63 || s[label] == '-' || s[p - 1] == '-') return std::string_view::npos;
    if (p + 1 < s.size() && s[p] == '.' && is_ascii_alnum(s[p + 1])) {
      ++p;
      continue;
    }
    return p;
  }
}

bool is_bare_boundary(std::string_view s, size_t pos) {
  if (pos == 0) return true;
  const DecodedChar before = decode_utf8_before(s, pos);
  return is_unicode_whitespace(before.code_point) || is_unicode_punctuation(before.code_point);
}

// The length of the domain character at `p`, or 0 when none starts there: letters, digits, "_"
// and "-", and whole non-ASCII characters other than whitespace and punctuation, so that a domain
// never ends inside a character.
size_t domain_char_length(std::string_view s, size_t p) {
  if (is_ascii_alnum(s[p]) || s[p] == '_' || s[p] == '-') return 1;
  if (static_cast<unsigned char>(s[p]) < 0x80) return 0;
  const DecodedChar c = decode_utf8(s, p);
  return is_unicode_whitespace(c.code_point) || is_unicode_punctuation(c.code_point) ? 0 : c.length;
}

// One scan of a GFM domain: segments of letters, digits, "_" and "-" separated by ".".
struct DomainScan {
  size_t begin = std::string_view::npos;
  size_t end = 0;
  size_t segments = 0;
  size_t last_segment = 0;  // where the last segment begins
  bool underscore_last = false;
  bool underscore_before_last = false;  // in the segment before the last

  // GFM's valid domain: some segment, and no "_" in the last two segments.
  bool valid() const { return segments > 0 && !underscore_last && !underscore_before_last; }
};

DomainScan scan_domain(std::string_view s, size_t p, size_t to) {
  DomainScan scan;
  scan.begin = p;
  size_t end = p;
  while (true) {
    const size_t segment = end;
    bool underscore = false;
    while (end < to) {
      const size_t length = domain_char_length(s.substr(0, to), end);
      if (length == 0) break;
      underscore |= s[end] == '_';
      end += length;
    }
    if (end == segment) break;
    ++scan.segments;
    scan.last_segment = segment;
    scan.underscore_before_last = scan.underscore_last;
    scan.underscore_last = underscore;
    if (end + 1 < to && s[end] == '.' && (is_ascii_alnum(s[end + 1]) || s[end + 1] == '_' || s[end + 1] == '-')) {
      ++end;
      continue;
    }
    break;
  }
  scan.end = end;
  return scan;
}

// Scans domains for one search, remembering the last scan: a domain that starts after one of its
// "." (every "www." of "www.www.www.a_b") ends where that scan ended and shares its last segments,
// so a run of candidates costs one scan instead of one each.
class DomainScanner {
 public:
  DomainScanner(std::string_view s, size_t to) : s_(s), to_(to) {}

  // The end of the valid domain at `p`, or npos.
  size_t valid_end(size_t p) {
    if (!(p > last_.begin && p < last_.end && s_[p - 1] == '.')) {
      last_ = scan_domain(s_, p, to_);
      return last_.valid() ? last_.end : std::string_view::npos;
    }
    DomainScan inner = last_;
    inner.begin = p;
    if (p == last_.last_segment) {
      inner.segments = 1;
      inner.underscore_before_last = false;
    }
    return inner.valid() ? inner.end : std::string_view::npos;
  }

 private:
  std::string_view s_;
  size_t to_;
  DomainScan last_;
};

// The path after a domain: up to whitespace or "<", whole characters only (a no-break space ends
// it, never half of one).
size_t extend_path(std::string_view s, size_t end, size_t to) {
  const std::string_view text = s.substr(0, to);
  while (end < to && s[end] != '<') {
    const DecodedChar c = decode_utf8(text, end);
    if (is_unicode_whitespace(c.code_point)) break;
    end += c.length;
  }
  return end;
}

// GFM's trimming of trailing punctuation, parentheses and entities.

size_t trim_link_end(std::string_view s, size_t begin, size_t end) {
  long balance = 0;  // opening minus closing parentheses in the link
  for (size_t i = begin; i < end; ++i) balance += s[i] == '(' ? 1 : s[i] == ')' ? -1 : 0;
  while (end > begin) {
    const char c = s[end - 1];
    if (std::string_view("?!.,:*_~'\"").find(c) != std::string_view::npos) {
      --end;
    } else if (c == ')') {
      if (balance >= 0) break;
      --end;
      ++balance;
    } else if (c == ';') {
      size_t amp = end - 1;
      while (amp > begin && is_ascii_alnum(s[amp - 1])) --amp;
      if (amp > begin && s[amp - 1] == '&' && amp < end - 1) {
        end = amp - 1;
      } else {
        break;
      }
    } else {
      break;
    }
  }
  return end;
}

AutolinkMatch match_www(std::string_view s, size_t pos, size_t to, DomainScanner& domains) {
  if (!is_bare_boundary(s, pos)) return {};
  const size_t domain_end = domains.valid_end(pos + 4);
  if (domain_end == std::string_view::npos) return {};
  const size_t end = trim_link_end(s, pos, extend_path(s, domain_end, to));
  return {AutolinkKind::Www, pos, end};
}

AutolinkMatch match_url(std::string_view s, size_t colon, size_t from, size_t to, DomainScanner& domains) {
  size_t scheme = colon;
  for (std::string_view name : {"https", "http", "ftp"}) {
    if (colon >= from + name.size() && s.substr(colon - name.size(), name.size()) == name) {
      scheme = colon - name.size();
      break;
    }
  }
  if (scheme == colon || !is_bare_boundary(s, scheme) || s.substr(colon, 3) != "://") return {};
  const size_t domain_end = domains.valid_end(colon + 3);
  if (domain_end == std::string_view::npos) return {};
  const size_t end = trim_link_end(s, scheme, extend_path(s, domain_end, to));
  return {AutolinkKind::Url, scheme, end};
}

bool is_bare_local_char(char c) { return is_ascii_alnum(c) || c == '.' || c == '-' || c == '_' || c == '+'; }

AutolinkMatch match_email(std::string_view s, size_t at, size_t from, size_t to) {
  size_t begin = at;
  while (begin > from && is_bare_local_char(s[begin - 1])) --begin;
  if (begin == at) return {};
  size_t end = at + 1;
  size_t periods = 0;
  while (end < to && (is_ascii_alnum(s[end]) || s[end] == '-' || s[end] == '_' || s[end] == '.')) {
    periods += s[end] == '.';
    ++end;
  }
  while (end > at + 1 && s[end - 1] == '.') {
    --end;
    --periods;
  }
  if (periods == 0 || s[end - 1] == '-' || s[end - 1] == '_') return {};
  return {AutolinkKind::Email, begin, end};
}

}  // namespace

AutolinkMatch match_bracketed_autolink(std::string_view s, size_t pos) {
  size_t p = pos + 1;
  // Scheme: a letter, then 1 to 31 letters, digits, "+", "." or "-", then ":".
  if (p < s.size() && is_ascii_letter(s[p])) {
    size_t q = p + 1;
    while (q < s.size() && (is_ascii_alnum(s[q]) || s[q] == '+' || s[q] == '.' || s[q] == '-') && q - p < 33) ++q;
    if (q - p >= 2 && q - p <= 32 && q < s.size() && s[q] == ':') {
      for (++q; q < s.size(); ++q) {
        const auto c = static_cast<unsigned char>(s[q]);
        if (c == '>') return {AutolinkKind::Url, p, q};
        if (c <= 0x20 || c == 0x7F || c == '<') break;
      }
    }
  }
  size_t q = p;
  while (q < s.size() && is_email_local_char(s[q])) ++q;
  if (q == p || q >= s.size() || s[q] != '@') return {};
  const size_t domain_end = scan_email_domain(s, q + 1);
  if (domain_end == std::string_view::npos || domain_end >= s.size() || s[domain_end] != '>') return {};
  return {AutolinkKind::Email, p, domain_end};
}

AutolinkMatch find_bare_autolink(std::string_view s, size_t from, size_t to, BareAutolinkKinds kinds) {
  DomainScanner domains(s, to);
  // Links are rare in text: only ".", ":" and "@" are looked at closer.
  AutolinkMatch found;
  scan_bytes<'.', ':', '@'>(s.data(), from, to, [&](size_t i) {
    const char c = s[i];
    if (c == '.' && kinds.www && i >= from + 3 && s.substr(i - 3, 3) == "www") {
      found = match_www(s, i - 3, to, domains);
    } else if (c == ':' && kinds.urls) {
      found = match_url(s, i, from, to, domains);
    } else if (c == '@' && kinds.emails && i > from && i + 1 < to && is_ascii_alnum(s[i - 1]) && is_ascii_alnum(s[i + 1])) {
      found = match_email(s, i, from, to);
    }
    return found.kind != AutolinkKind::None;
  });
  return found;
}

}  // namespace qolm
