/*
 * Sums processor time for a group by scanning /proc afresh on each call: every numeric entry has
 * its stat line read, parsed and compared by group. Nothing is remembered between calls, so the
 * total can fall when a member ends and its ticks leave the sum.
 */
#include "platform/process_group_cpu.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

namespace quelto::platform {
namespace {

// The next space-separated field of the text, advancing it.
std::string_view next_field(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // At the end of the text the field is empty, which number_of refuses.
  const auto end = text.find(' ');
  const std::string_view field = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return field;
}

template <typename Number>
std::optional<Number> number_of(std::string_view field) {
  Number value{};
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character that does not fit, so the end check is what refuses
  // "12x"; a number too large for the type arrives as an error.
  if (error != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, 1024> buffer{};  // a stat line is a few hundred bytes
  const ssize_t got = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (got <= 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(got));
}

}  // namespace

std::optional<StatLine> parse_stat_line(std::string_view line) {
  const auto name_end = line.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(name_end + 1);
  // Fields from the third on: state, parent, group, session, terminal, its group, flags, four fault
  // counts, then user and system time.
  std::string_view fields[13];
  for (auto& field : fields) field = next_field(rest);
  // Indexes count from the state, which is 0. In "7 (sh) S 1 7 7 0 -1 0 5 0 0 0 12 3" the group is
  // 7 and the ticks are 12 + 3 = 15.
  const auto group = number_of<pid_t>(fields[2]);
  const auto user = number_of<std::uint64_t>(fields[11]);
  const auto system = number_of<std::uint64_t>(fields[12]);
  if (!group || !user || !system) return std::nullopt;
  return StatLine{.group = *group, .ticks = *user + *system};
}

std::optional<std::uint64_t> process_group_cpu_ticks(pid_t group) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<std::uint64_t> total;
  while (const dirent* entry = ::readdir(proc)) {
    // Also skips "self", which would count this process twice.
    if (!number_of<pid_t>(entry->d_name)) continue;
    const auto text = read_small_file(std::string("/proc/") + entry->d_name + "/stat");
    const auto stat = text ? parse_stat_line(*text) : std::nullopt;
    // A process may end between the listing and the read; it is then left out and the scan goes
    // on.
    if (!stat || stat->group != group) continue;
    // The total gets a value at the first match, so a group that has used no time yet gives 0, not
    // nothing.
    total = total.value_or(0) + stat->ticks;
  }
  ::closedir(proc);
  return total;
}

}  // namespace quelto::platform
