#include "config/verbatim_path.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "strings/ascii.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

constexpr std::string_view kVerbatimPrefix = R"(\\?\)";
constexpr std::string_view kVerbatimUncPrefix = R"(\\?\UNC\)";
constexpr std::size_t kMaxPathUnits = 260;
constexpr std::size_t kMaxNameUnits = 255;

bool is_reserved_device_name(std::string_view stem) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "AUX",  "NUL",  "PRN",  "CON",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  return std::ranges::any_of(kReserved, [&](std::string_view name) { return ascii_iequals(stem, name); });
}

// Windows takes a device name followed by any extension as the device (NUL.tar.gz is NUL), so the
// part that must not be reserved runs up to the first full stop or space.
std::string_view device_stem(std::string_view name) { return name.substr(0, name.find_first_of(". ")); }

bool is_ordinary_name(std::string_view name) {
  if (name.empty()) return false;
  if (name.size() > kMaxNameUnits && utf16_length(name) > kMaxNameUnits) return false;
  constexpr std::string_view kForbidden = R"("*/:<>?\|)";
  const bool bad_character = std::ranges::any_of(name, [&](char c) {
    return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
  });
  if (bad_character || name.back() == ' ' || name.back() == '.') return false;
  return !is_reserved_device_name(device_stem(name));
}

// The components after a prefix: root separators are skipped, every other component must be an
// ordinary name ("." and ".." fail the name check through their final full stop).
bool all_names_ordinary(std::string_view rest) {
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view component = rest.substr(0, end);
    if (!component.empty() && !is_ordinary_name(component)) return false;
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return true;
}

bool fits_classic_limit(std::string_view path) {
  return path.size() <= kMaxPathUnits || utf16_length(path) <= kMaxPathUnits;
}

// \\server\share\rest: a server and share, then ordinary names, within the classic length limit.
bool is_plain_unc_path(std::string_view candidate) {
  std::string_view rest = candidate.substr(2);
  const std::size_t server_end = rest.find('\\');
  if (server_end == 0 || server_end == std::string_view::npos) return false;
  rest.remove_prefix(server_end + 1);
  const std::size_t share_end = std::min(rest.find('\\'), rest.size());
  if (share_end == 0) return false;
  rest.remove_prefix(share_end);
  return all_names_ordinary(rest) && fits_classic_limit(candidate);
}

}  // namespace

std::filesystem::path strip_verbatim_prefix(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!text.starts_with(kVerbatimPrefix) || !is_valid_utf8(text)) return path;
  const std::string_view disk = std::string_view(text).substr(kVerbatimPrefix.size());
  const bool drive = disk.size() >= 2 && is_ascii_alpha(disk[0]) && disk[1] == ':' &&
                     (disk.size() == 2 || disk[2] == '\\');
  if (!drive || !all_names_ordinary(disk.substr(2)) || !fits_classic_limit(text)) return path;
  return std::filesystem::path(std::string(disk));
}

std::filesystem::path simplify_verbatim_path(const std::filesystem::path& path) {
  std::filesystem::path stripped = strip_verbatim_prefix(path);
  const std::string& text = stripped.native();
  if (!text.starts_with(kVerbatimUncPrefix) || !is_valid_utf8(text)) return stripped;
  const std::string candidate = R"(\\)" + text.substr(kVerbatimUncPrefix.size());
  return is_plain_unc_path(candidate) ? std::filesystem::path(candidate) : stripped;
}

std::filesystem::path resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : simplify_verbatim_path(canonical);
}

}  // namespace quelto
