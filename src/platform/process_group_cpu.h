#pragma once
// The processor time a process group has used, as the kernel counts it in /proc: how a caller tells a
// child that works slowly from one that does nothing at all.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quelto::platform {

// The user and system clock ticks of every live process in the group, summed; nothing when no process
// of the group is left (or /proc cannot be read).
std::optional<std::uint64_t> process_group_cpu_ticks(pid_t group);

// The process group and the user plus system ticks of one /proc/PID/stat line; nothing when the
// line is not of that form. The command name may hold spaces and parentheses: the fields follow its
// last ')'.
struct StatLine {
  pid_t group = 0;
  std::uint64_t ticks = 0;
};
std::optional<StatLine> parse_stat_line(std::string_view line);

}  // namespace quelto::platform
