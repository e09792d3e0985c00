#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/unique_fd.h"

namespace quelto::bench {

// A fresh temporary folder, made on the first call, with APPDATA, LOCALAPPDATA and USERPROFILE
// pointed at folders inside it, so that a run reads and writes no real configuration. Removed when
// the program ends.
const std::filesystem::path& temporary_user_folders();

// A TCP connection to 127.0.0.1:port with Nagle's delay off; not ok() when it cannot connect.
[[nodiscard]] UniqueFd connect_loopback(std::uint16_t port);

// Sends every byte; false when the connection fails first.
[[nodiscard]] bool send_all(int fd, std::string_view bytes);

// Reads more bytes onto `buffer` within the timeout; false on timeout, close or error.
[[nodiscard]] bool read_more(int fd, std::string& buffer, int timeout_ms);

struct Answer {
  unsigned status = 0;
  std::string body;
};

// One whole answer with a Content-Length body, taken off the front of `buffer` (reading more as
// needed, up to five seconds a read); nothing on timeout, close or error.
[[nodiscard]] std::optional<Answer> read_answer(int fd, std::string& buffer);

}  // namespace quelto::bench
