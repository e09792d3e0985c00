/*
 * Joins text and newline first, so one fwrite call carries the line.
 */
#include "watcher/watch_log.h"

#include <cstdio>
#include <string>

namespace quelto {

void write_watch_line(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quelto
