/*
 * Edits the text of mimeapps.list without touching the disk. The text is cut into lines, the first
 * [Default Applications] section is found, the first line for the type in it is rebuilt or
 * removed, and the lines are joined again. When the id has to lead and no such line exists, the
 * line and if need be the section are added.
 */
#include "registry/mimeapps_list.h"

#include <vector>

#include "strings/ascii.h"

namespace quelto {
namespace {

constexpr std::string_view kSection = "[Default Applications]";

// A final line break yields no extra line, while blank lines inside are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The defaults line of the type with the id first or without it; empty when no id is left.
std::string defaults_line(std::string_view mime, std::string_view old_value, std::string_view desktop_id, bool lead) {
  // The id is dropped from its old place, so it can't appear twice: with quelto.desktop leading,
  // "a.desktop;quelto.desktop" becomes "quelto.desktop;a.desktop;", and without lead "a.desktop;".
  std::string ids = lead ? std::string(desktop_id) + ";" : std::string();
  while (!old_value.empty()) {
    const std::size_t end = old_value.find(';');
    const std::string_view id = ascii_trimmed(old_value.substr(0, end));
    if (!id.empty() && id != desktop_id) ids += std::string(id) + ";";
    old_value = end == std::string_view::npos ? std::string_view() : old_value.substr(end + 1);
  }
  return ids.empty() ? std::string() : std::string(mime) + "=" + ids;
}

}  // namespace

std::string with_default_application(std::string_view mimeapps, std::string_view mime, std::string_view desktop_id,
                                     bool lead) {
  std::vector<std::string> lines = split_lines(mimeapps);
  // lines.size() stands for "no section found"; the search below then starts past the end and
  // doesn't run.
  std::size_t section = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (section == lines.size() && ascii_trimmed(lines[i]) == kSection) section = i;
  }
  bool replaced = false;
  // The next heading ends the search, so the same type listed under another section is left alone.
  for (std::size_t i = section + 1; i < lines.size() && !ascii_trimmed(lines[i]).starts_with('['); ++i) {
    const std::size_t equals = lines[i].find('=');
    if (equals == std::string::npos || ascii_trimmed(std::string_view(lines[i]).substr(0, equals)) != mime) continue;
    std::string line = defaults_line(mime, std::string_view(lines[i]).substr(equals + 1), desktop_id, lead);
    if (line.empty()) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      lines[i] = std::move(line);
    }
    replaced = true;
    break;
  }
  if (!replaced && lead) {
    if (section == lines.size()) {
      if (!lines.empty() && !ascii_trimmed(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back(kSection);
      section = lines.size() - 1;
    }
    // The new line goes directly below the heading, which keeps it inside the section whatever
    // follows.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section + 1), defaults_line(mime, "", desktop_id, true));
  }
  std::string out;
  // The last line gains a line break if it had none, so the result can differ from the input even
  // when no entry changed.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace quelto
