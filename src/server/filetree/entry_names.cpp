/*
 * Checks names for new entries and picks out names that listings hide; both work on the name
 * alone, without touching the disk.
 */
#include "server/filetree/entry_names.h"

#include "strings/ascii.h"
#include "strings/unicode_space.h"

namespace quelto {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

bool is_reserved_device_name(std::string_view stem) {
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (ascii_iequals(stem, device)) return true;
  }
  // Matches COM1 to COM9 and LPT1 to LPT9 in any letter case; "COM0" and "COM10" pass.
  return stem.size() == 4 && (ascii_istarts_with(stem, "COM") || ascii_istarts_with(stem, "LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

bool has_forbidden_character(std::string_view name) {
  for (const char c : name) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return name.find_first_of("<>:\"/\\|?*") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> valid_entry_name(std::string_view name) {
  const std::string_view trimmed = trim_unicode(name);
  // The emptiness test must stay first, since front() and back() need a character. For "nul.txt"
  // the stem checked is "nul", so it is refused.
  if (trimmed.empty() || trimmed.size() > kMaxNameBytes || trimmed.front() == '.' || trimmed.back() == '.' ||
      has_forbidden_character(trimmed) || is_reserved_device_name(trimmed.substr(0, trimmed.find('.')))) {
    return std::nullopt;
  }
  return std::string(trimmed);
}

bool is_skipped_listing_name(std::string_view name) {
  return name.starts_with('.') || ascii_iequals(name, "target") || ascii_iequals(name, "node_modules") ||
         ascii_iequals(name, "__pycache__");
}

}  // namespace quelto
