/*
 * Gathers the font family names of the current user and the machine and puts them in picker order.
 * Each value name is split into families, each hive's families are collected in a set, and
 * order_font_list merges the two lists and drops names found in both. installed_fonts keeps the
 * result in a static, so the first caller pays for the reading.
 */
#include "fonts/installed_fonts.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "strings/unicode_space.h"
#include "util/text_parts.h"

namespace quelto {
namespace {

// The position is the rank, with each English name directly before its Chinese one: "SimSun" is 2
// and "宋体" is 3. Names match by exact bytes, so "simsun" is not preferred.
constexpr std::array<std::string_view, 18> kPreferredFamilies = {
    "Microsoft YaHei", "微软雅黑", "SimSun",   "宋体",   "SimHei",  "黑体",
    "FangSong",        "仿宋",     "KaiTi",    "楷体",   "NSimSun", "新宋体",
    "DengXian",        "等线",     "Microsoft JhengHei", "微軟正黑體", "MingLiU", "細明體",
};

std::optional<std::size_t> preferred_rank(std::string_view name) {
  const auto found = std::find(kPreferredFamilies.begin(), kPreferredFamilies.end(), name);
  if (found == kPreferredFamilies.end()) return std::nullopt;
  return static_cast<std::size_t>(found - kPreferredFamilies.begin());
}

// Full Unicode lower-casing, independent of the user's locale.
std::string lower_case(std::string_view name) {
  // The root locale keeps language rules out: under Turkish rules "I" would not lower to "i".
  std::string lowered;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lowered);
  return lowered;
}

// The default comparison follows the member order, so rank decides first and the lower-case name
// only between equal ranks.
struct PickerKey {
  std::size_t rank;     // position in the preferred list; the list's size for every other name
  std::string lowered;  // empty for preferred names
  auto operator<=>(const PickerKey&) const = default;
};

}  // namespace

std::vector<std::string> families_in_value_name(std::string_view value_name) {
  std::string_view families = trim_unicode(value_name);
  if (const std::size_t suffix = families.find(" ("); suffix != std::string_view::npos) {
    families = trim_unicode(families.substr(0, suffix));
  }
  return nonempty_trimmed_parts(families, U'&');
}

std::vector<std::string> list_installed_fonts(platform::FontHive hive) {
  std::set<std::string> families;
  for (const std::string& value_name : platform::font_value_names(hive)) {
    for (std::string& family : families_in_value_name(value_name)) families.insert(std::move(family));
  }
  return {families.begin(), families.end()};
}

std::vector<std::string> order_font_list(std::vector<std::string> names) {
  // unique removes only neighbours, so the sort must come first. Its byte order also settles later
  // ties: "ARIAL" stays before "Arial", as both lower to "arial" and stable_sort keeps them in
  // place.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::pair<PickerKey, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    const auto rank = preferred_rank(name);
    // The key has to be built before the name is moved away on the next line.
    PickerKey key = rank ? PickerKey{*rank, {}} : PickerKey{kPreferredFamilies.size(), lower_case(name)};
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> ordered;
  ordered.reserve(keyed.size());
  for (auto& [key, name] : keyed) ordered.push_back(std::move(name));
  return ordered;
}

const std::vector<std::string>& installed_fonts() {
  // Initialisation of a local static runs once even when several threads arrive together; the
  // others wait for it.
  static const std::vector<std::string> fonts = [] {
    std::vector<std::string> names = list_installed_fonts(platform::FontHive::current_user);
    std::vector<std::string> machine = list_installed_fonts(platform::FontHive::local_machine);
    names.insert(names.end(), std::make_move_iterator(machine.begin()), std::make_move_iterator(machine.end()));
    return order_font_list(std::move(names));
  }();
  return fonts;
}

}  // namespace quelto
