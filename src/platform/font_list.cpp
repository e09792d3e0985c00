/*
 * Lists font value names for one hive, from fontconfig or from a scripted variable. The fontconfig
 * path loads a configuration, lists the fonts with just the three properties needed, keeps those
 * that belong to the hive and formats each as a name. The fontconfig objects are held by owning
 * pointers, so the early returns free them too.
 */
#include "platform/font_list.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace quelto::platform {
namespace {

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

// The view points into the pattern's own memory, so it must not outlive the font set it came from.
std::optional<std::string_view> pattern_string(FcPattern* pattern, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || value == nullptr) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(value));
}

bool belongs_to(FcPattern* font, FontHive hive, const std::optional<std::string>& home) {
  const auto file = pattern_string(font, FC_FILE, 0);
  // The slash keeps a sibling folder out: with HOME=/home/al, "/home/alice/x.ttf" does not match.
  const bool users = file && home && !home->empty() && file->starts_with(*home + "/");
  // Each font falls in exactly one hive. One without a file, or any font when HOME is unset or
  // empty, is the machine's.
  return users == (hive == FontHive::current_user);
}

std::string value_name(FcPattern* font) {
  std::string name;
  // A font can carry several family names; the loop ends at the first index without one. Families
  // "A" and "B" with format "TrueType" give "A & B (TrueType)".
  for (int i = 0;; ++i) {
    const auto family = pattern_string(font, FC_FAMILY, i);
    if (!family) break;
    if (i > 0) name += " & ";
    name += *family;
  }
  if (const auto format = pattern_string(font, FC_FONTFORMAT, 0)) {
    name += " (";
    name += *format;
    name += ")";
  }
  return name;
}

std::vector<std::string> fontconfig_value_names(FontHive hive) {
  const std::unique_ptr<FcConfig, ConfigDeleter> config(FcInitLoadConfigAndFonts());
  // An empty pattern sets no condition, so it matches every font.
  const std::unique_ptr<FcPattern, PatternDeleter> any_font(FcPatternCreate());
  const std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_FONTFORMAT, nullptr));
  if (!config || !any_font || !objects) return {};
  const std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(config.get(), any_font.get(), objects.get()));
  if (!fonts) return {};
  const auto home = env_value("HOME");
  std::vector<std::string> names;
  for (int i = 0; i < fonts->nfont; ++i) {
    if (belongs_to(fonts->fonts[i], hive, home)) names.push_back(value_name(fonts->fonts[i]));
  }
  return names;
}

std::vector<std::string> scripted_value_names(FontHive hive) {
  const auto script = env_value(hive == FontHive::current_user ? "QUELTO_FAKE_FONTS_HKCU" : "QUELTO_FAKE_FONTS_HKLM");
  std::vector<std::string> names;
  if (!script) return names;
  std::string_view rest = *script;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // For the last line find gives npos, and substr then takes all that is left. "A\nB\n" gives
    // "A" and "B" with no empty name at the end, but a blank line in between does give one.
    names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return names;
}

}  // namespace

std::vector<std::string> font_value_names(FontHive hive) {
  return platform_kind() == PlatformKind::fake ? scripted_value_names(hive) : fontconfig_value_names(hive);
}

}  // namespace quelto::platform
