/*
 * Rewrites embed elements in HTML that arrives in pieces: into an img tag when the target names an
 * image, otherwise into an x-wikilink element. Each piece goes through held_, which calls back
 * with the input to scan and whether more follows. The scan appends finished output and returns
 * how much input it took, so an element cut by a piece boundary is matched again when its
 * remaining bytes arrive. finish belongs after the last feed, as only then is an incomplete match
 * written out as it stands.
 */
#include <fmt/format.h>

#include <charconv>

#include "renderer/html_rewrites.h"
#include "renderer/html_text.h"
#include "strings/ascii.h"
#include "strings/find_text.h"
#include "strings/percent.h"

namespace quelto {
namespace {

// Matching is byte for byte: another attribute order, extra spaces or content between the tags
// leave the element as it is.
constexpr std::string_view kEmbedOpen = "<x-wikiembed data-target=\"";
constexpr std::string_view kSizeAttr = " data-size=\"";
constexpr std::string_view kEmbedClose = "></x-wikiembed>";

// The views point into the scanned input and live no longer than it. end is meaningful only after
// Match::found, since match_embed fills the other fields before it knows the outcome.
struct Embed {
  std::string_view target;  // raw, still escaped
  std::optional<std::string_view> size;
  std::size_t end;
};

enum class Match {
  found,
  none,
  pending,  // the bytes that follow decide
};

// Whether `html` has `fixed` at `at`; with `more_follows`, pending where it ends in a part of it.
Match match_fixed(std::string_view html, std::size_t at, std::string_view fixed, bool more_follows) {
  const std::string_view rest = html.substr(at);
  if (rest.starts_with(fixed)) return Match::found;
  // An empty rest is a prefix of anything, so input that ends exactly at this point is pending
  // too.
  return more_follows && fixed.starts_with(rest) ? Match::pending : Match::none;
}

// The embed element whose opener stands at `at`. With `more_follows` the HTML is not complete yet:
// a match that runs into its end waits for the bytes that follow.
Match match_embed(std::string_view html, std::size_t at, bool more_follows, Embed& embed) {
  const Match none_or_pending = more_follows ? Match::pending : Match::none;
  std::size_t i = at + kEmbedOpen.size();
  const std::size_t target_end = html.find('"', i);
  if (target_end == std::string_view::npos) return none_or_pending;
  embed = {html.substr(i, target_end - i), std::nullopt, 0};
  i = target_end + 1;
  const Match size = match_fixed(html, i, kSizeAttr, more_follows);
  // Returns before the close is tried: input cut inside the size attribute would fail that test
  // and pass for no embed.
  if (size == Match::pending) return size;
  if (size == Match::found) {
    const std::size_t size_start = i + kSizeAttr.size();
    const std::size_t size_end = html.find('"', size_start);
    if (size_end == std::string_view::npos) return none_or_pending;
    embed.size = html.substr(size_start, size_end - size_start);
    i = size_end + 1;
  }
  const Match close = match_fixed(html, i, kEmbedClose, more_follows);
  if (close == Match::found) embed.end = i + kEmbedClose.size();
  return close;
}

// Digits only, no sign, within u32, not zero.
std::optional<std::uint32_t> positive_dimension(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the end check rejects 300px, while 4294967296
  // fails as out of range.
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() || end != text.data() + text.size() ||
      value == 0) {
    return std::nullopt;
  }
  return value;
}

// For img/Photo.PNG?v=2#top the fragment and query are cut first, leaving the name Photo.PNG and
// the extension png. A dot that starts the name begins no extension, so .png alone is no image.
bool names_image(std::string_view decoded_target) {
  std::string_view path = decoded_target.substr(0, decoded_target.find('#'));
  path = path.substr(0, path.find('?'));
  const std::size_t separator = path.find_last_of("/\\");
  const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return is_resolved_img_ext(ascii_lower(name.substr(dot + 1)));
}

void write_embed(std::string& out, const Embed& embed) {
  // The decoded form serves the image test and the path encoding; the output reuses the escaped
  // target, which already suits attributes and text.
  const std::string decoded = unescape_html_text(embed.target);
  if (!names_image(decoded)) {
    fmt::format_to(std::back_inserter(out), "<x-wikilink data-target=\"{0}\" data-embed=\"1\">{0}</x-wikilink>",
                   embed.target);
    return;
  }
  fmt::format_to(std::back_inserter(out), "<img src=\"{}\" alt=\"{}\" data-wikiembed=\"1\"",
                 percent_encode_path(decoded), embed.target);
  if (embed.size) {
    const std::string size = unescape_html_text(*embed.size);
    // 300x200 gives both attributes, 300 or 300x only the width, and x200 neither, because the
    // height is read only after a valid width.
    const std::size_t split = size.find_first_of("xX");
    const std::string_view first = std::string_view(size).substr(0, split);
    if (const auto width = positive_dimension(first)) {
      fmt::format_to(std::back_inserter(out), " width=\"{}\"", *width);
      if (split != std::string::npos) {
        if (const auto height = positive_dimension(std::string_view(size).substr(split + 1))) {
          fmt::format_to(std::back_inserter(out), " height=\"{}\"", *height);
        }
      }
    }
  }
  out.push_back('>');
}

// Appends `input` to `out` with its embeds replaced, up to one whose match waits for the bytes after
// the input (with `more_follows`); returns how much of the input was taken.
std::size_t append_embeds_replaced(std::string_view input, bool more_follows, std::string& out) {
  std::size_t copied = 0;
  for (std::size_t at = find_text(input, kEmbedOpen); at != std::string_view::npos;) {
    Embed embed;
    const Match match = match_embed(input, at, more_follows, embed);
    if (match == Match::pending) {
      out.append(input.substr(copied, at - copied));
      // The text before the opener is already out; the opener itself is left untaken for the next
      // call.
      return at;
    }
    if (match == Match::none) {  // stays as it is
      // copied stays where it is, so the skipped opener goes out with the next append.
      at = find_text(input, kEmbedOpen, at + 1);
      continue;
    }
    out.append(input.substr(copied, at - copied));
    write_embed(out, embed);
    copied = embed.end;
    at = find_text(input, kEmbedOpen, copied);
  }
  const std::size_t taken = more_follows ? cut_needle_start(input, copied, kEmbedOpen) : input.size();
  out.append(input.substr(copied, taken - copied));
  return taken;
}

}  // namespace

bool is_resolved_img_ext(std::string_view lower_extension) {
  static constexpr std::string_view kResolvedImgExts[] = {"png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "ico", "avif"};
  for (const std::string_view extension : kResolvedImgExts) {
    if (extension == lower_extension) return true;
  }
  return false;
}

void WikiEmbeds::feed(std::string_view piece, std::string& out) {
  held_.feed(piece, [&](std::string_view input, bool more_follows) {
    return append_embeds_replaced(input, more_follows, out);
  });
}

void WikiEmbeds::finish(std::string& out) {
  held_.finish([&](std::string_view input, bool more_follows) {
    return append_embeds_replaced(input, more_follows, out);
  });
}

}  // namespace quelto
