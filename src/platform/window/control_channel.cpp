/*
 * Reads text commands from a FIFO and parses them. start_control_channel opens the pipe and leaves
 * read_lines running on a background thread, which cuts the bytes into lines and passes each
 * non-empty one to the callback unparsed. Turning a line into a ControlCommand is a separate call
 * to parse_control_command, which consumes the line from the front, so the order of its take_word
 * calls is the order of the arguments.
 */
#include "platform/window/control_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

namespace quelto::platform {

namespace {

// Cuts at the first space only: "800 600" yields "800" and leaves "600". Two spaces in a row yield
// an empty word, which parse_number rejects.
std::string_view take_word(std::string_view& text) {
  const std::size_t end = text.find(' ');
  const std::string_view word = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return word;
}

template <class T>
bool parse_number(std::string_view word, T& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be used up, so "12px" fails although 12 was read.
  return error == std::errc() && end == word.data() + word.size() && !word.empty();
}

std::expected<WindowState, std::string> parse_state(std::string_view word) {
  if (word == "normal") return WindowState::normal;
  if (word == "maximized") return WindowState::maximized;
  if (word == "minimized") return WindowState::minimized;
  if (word == "fullscreen") return WindowState::fullscreen;
  return std::unexpected("unknown window state: " + std::string(word));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    if (end != 0) parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

void read_lines(int fd, const std::function<void(std::string)>& on_line) {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(got));
    // One read may hold several lines or end inside one; the unfinished tail stays in pending
    // until a later read brings its newline.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty()) on_line(std::move(line));
    }
  }
}

}  // namespace

std::expected<ControlCommand, std::string> parse_control_command(std::string_view line) {
  std::string_view rest = line;
  const std::string_view verb = take_word(rest);
  const auto malformed = [&] { return std::unexpected("malformed control command: " + std::string(line)); };
  if (verb == "close" && rest.empty()) return control::Close{};
  if (verb == "resize") {
    control::Resize resize;
    if (parse_number(take_word(rest), resize.width) && parse_number(take_word(rest), resize.height) && rest.empty())
      return resize;
    return malformed();
  }
  if (verb == "move") {
    control::Move move;
    if (parse_number(take_word(rest), move.x) && parse_number(take_word(rest), move.y) && rest.empty()) return move;
    return malformed();
  }
  if (verb == "state") {
    // The whole rest is taken as the state name, so an extra word makes it unknown.
    auto state = parse_state(rest);
    if (!state) return std::unexpected(state.error());
    return control::SetState{*state};
  }
  if (verb == "message" || verb == "drop") {
    std::uint64_t tab = 0;
    if (!parse_number(take_word(rest), tab)) return malformed();
    // The text is kept as it stands, spaces included, and may be empty.
    if (verb == "message") return control::PageMessage{tab, std::string(rest)};
    control::Drop drop{.tab = tab};
    // Splitting on tabs lets paths contain spaces: "drop 3 /a b" names the single path "/a b".
    for (std::string_view path : split(rest, '\t')) drop.paths.emplace_back(path);
    if (drop.paths.empty()) return malformed();
    return drop;
  }
  if (verb == "open-urls") {
    control::OpenUrls open;
    for (std::string_view url : split(rest, ' ')) open.urls.emplace_back(url);
    return open;
  }
  return std::unexpected("unknown control command: " + std::string(line));
}

std::expected<void, std::string> start_control_channel(const std::filesystem::path& fifo,
                                                       std::function<void(std::string)> on_line) {
  // An existing path is no error here; the open below decides whether it can be used.
  if (mkfifo(fifo.c_str(), 0600) != 0 && errno != EEXIST)
    return std::unexpected("cannot create " + fifo.string() + ": " + std::strerror(errno));
  // Opened for writing too, so that the FIFO never reports its end when a test's writer closes it,
  // and the open does not wait for the first writer.
  const int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot open " + fifo.string() + ": " + std::strerror(errno));
  // The callback runs on this thread, not the caller's, and is moved into it because the thread
  // outlives this function.
  std::thread([fd, on_line = std::move(on_line)] { read_lines(fd, on_line); }).detach();
  return {};
}

}  // namespace quelto::platform
