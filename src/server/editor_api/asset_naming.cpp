/*
 * Derives everything the editor needs to store and link a pasted file from two texts sent by the
 * page. The extension comes from the name if it has one, else from the MIME type, else from a
 * default. The order of steps matters: the default depends on whether the file is an image, the
 * fallback display text on the extension, and the alt text on the display text.
 */
#include "server/editor_api/asset_naming.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

constexpr std::size_t kExtensionChars = 8;
constexpr std::size_t kDisplayChars = 120;

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kMimeExtensions{{
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/gif", "gif"},
    {"image/svg+xml", "svg"},
    {"image/webp", "webp"},
    {"image/bmp", "bmp"},
    {"image/x-icon", "ico"},
    {"image/vnd.microsoft.icon", "ico"},
    {"text/plain", "txt"},
    {"application/pdf", "pdf"},
    {"application/json", "json"},
    {"application/zip", "zip"},
    {"application/msword", "doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
}};

constexpr std::array<std::string_view, 8> kImageExtensions{"png", "jpg", "jpeg", "gif", "svg", "webp", "bmp", "ico"};

// The letters and digits after the last "." of the name's last component, unless that "." begins it.
std::optional<std::string> name_extension(std::string_view name) {
  // Both separators count on every platform: "C:\a.b\photo" has the component "photo" and so no
  // extension.
  const auto slash = name.find_last_of("/\\");
  const std::string_view component = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = component.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".gitignore" gives nullopt.
  if (dot == std::string_view::npos || dot == 0 || component == "..") return std::nullopt;
  std::string extension;
  for (const char c : component.substr(dot + 1)) {
    // The limit counts kept characters, not those read: "x.Mark-down12" gives "markdown".
    if (extension.size() == kExtensionChars) break;
    if (is_ascii_alnum(c)) extension += ascii_lower(c);
  }
  // "name." or an ending with no ASCII letter or digit counts as having no extension, which lets
  // the MIME type decide.
  if (extension.empty()) return std::nullopt;
  return extension;
}

std::optional<std::string_view> mapped_extension(std::string_view mime) {
  const std::string essence = ascii_lower(ascii_trimmed(mime.substr(0, mime.find(';'))));
  const auto found = std::ranges::find(kMimeExtensions, std::string_view(essence), &std::pair<std::string_view, std::string_view>::first);
  if (found == kMimeExtensions.end()) return std::nullopt;
  // The view points into the constant table, not into the local `essence`, so it stays valid after
  // the return.
  return found->second;
}

// The name without the characters that would break a Markdown link, at most 120 characters.
std::string display_text(std::string_view name) {
  std::string kept;
  for (const char c : trim_unicode(name)) {
    // Dropping single bytes cannot damage UTF-8 text, since the dropped characters are ASCII and
    // never occur inside a multi-byte sequence.
    if (std::string_view("\t\n\r()[\\]").find(c) == std::string_view::npos) kept += c;
  }
  return std::string(first_characters(kept, kDisplayChars));
}

}  // namespace

AssetNaming name_asset(std::string_view name, std::string_view mime) {
  const std::string type = ascii_lower(ascii_trimmed(mime));
  const auto from_name = name_extension(name);
  AssetNaming naming;
  // Either sign is enough: "a.png" without a type is an image, and so is "a.dat" sent as
  // "image/png", which still keeps the extension "dat".
  naming.is_image = type.starts_with("image/") ||
                    (from_name && std::ranges::find(kImageExtensions, *from_name) != kImageExtensions.end());
  naming.prefix = naming.is_image ? "img" : "file";
  if (from_name) {
    naming.extension = *from_name;
  } else if (const auto mapped = mapped_extension(type)) {
    naming.extension = *mapped;
  } else {
    naming.extension = naming.is_image ? "png" : "bin";
  }
  naming.display = display_text(name);
  // A name such as "()" loses all its characters; with the type "image/png" it becomes
  // "pasted.png", and its alt text "pasted".
  if (naming.display.empty()) naming.display = "pasted." + naming.extension;
  const auto dot = naming.display.rfind('.');
  // Only the last ending goes: "photo.v2.png" gives "photo.v2", while ".env" stays whole so that
  // the alt text is not empty.
  naming.alt = dot == std::string::npos || dot == 0 ? naming.display : naming.display.substr(0, dot);
  return naming;
}

}  // namespace quelto
