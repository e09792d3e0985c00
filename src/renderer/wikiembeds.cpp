#include <charconv>
#include <fmt/format.h>

#include "renderer/html_rewrites.h"
#include "renderer/html_rewrite_walk.h"
#include "renderer/html_text.h"
#include "strings/ascii.h"
#include "strings/percent.h"

namespace quelto {
namespace {

constexpr std::string_view kEmbedOpen = "<x-wikiembed data-target=\"";
constexpr std::string_view kSizeAttr = " data-size=\"";
constexpr std::string_view kEmbedClose = "></x-wikiembed>";

struct Embed {
  std::string_view target;  // raw, still escaped
  std::optional<std::string_view> size;
  std::size_t end;
};

std::optional<Embed> match_embed(std::string_view html, std::size_t at) {
  std::size_t i = at + kEmbedOpen.size();
  const std::size_t target_end = html.find('"', i);
  if (target_end == std::string_view::npos) return std::nullopt;
  Embed embed{html.substr(i, target_end - i), std::nullopt, 0};
  i = target_end + 1;
  if (html.substr(i, kSizeAttr.size()) == kSizeAttr) {
    const std::size_t size_start = i + kSizeAttr.size();
    const std::size_t size_end = html.find('"', size_start);
    if (size_end == std::string_view::npos) return std::nullopt;
    embed.size = html.substr(size_start, size_end - size_start);
    i = size_end + 1;
  }
  if (html.substr(i, kEmbedClose.size()) != kEmbedClose) return std::nullopt;
  embed.end = i + kEmbedClose.size();
  return embed;
}

// Digits only, no sign, within u32, not zero.
std::optional<std::uint32_t> positive_dimension(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() || end != text.data() + text.size() ||
      value == 0) {
    return std::nullopt;
  }
  return value;
}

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

std::optional<std::size_t> replace_embed(std::string_view html, std::size_t at, std::string& out) {
  const std::optional<Embed> embed = match_embed(html, at);
  if (!embed) return std::nullopt;
  write_embed(out, *embed);
  return embed->end;
}

}  // namespace

bool is_resolved_img_ext(std::string_view lower_extension) {
  static constexpr std::string_view kResolvedImgExts[] = {"png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "ico", "avif"};
  for (const std::string_view extension : kResolvedImgExts) {
    if (extension == lower_extension) return true;
  }
  return false;
}

std::string rewrite_wikiembeds(std::string html) {
  return rewrite_html(std::move(html), {kEmbedOpen, replace_embed});
}

}  // namespace quelto
