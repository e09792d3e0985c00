/*
 * Performs desktop actions by starting helper programs, or records them on the fake platform. Each
 * public call tests faked() before it would start a helper and then ends in fake_call. Otherwise
 * it builds an argument list for start, and clipboard content travels as the helper's input, not
 * as an argument.
 */
#include "platform/shell.h"

#include <fmt/format.h>

#include <vector>

#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/fake_script.h"
#include "platform/process.h"
#include "strings/percent.h"

namespace quelto::platform {
namespace {

bool faked() { return platform_kind() == PlatformKind::fake; }

std::expected<void, std::string> fake_call(std::string_view call, const nlohmann::ordered_json& details) {
  // Journalled before the script is asked, so a call scripted to fail is recorded too.
  journal("shell", call, details);
  if (auto failure = scripted_text(fmt::format("shell.{}", call))) return std::unexpected(*failure);
  return {};
}

std::expected<void, std::string> start(std::vector<std::string> argv, std::string_view input = {}) {
  return spawn_detached(argv, {}, input);
}

// "file:///a%20b/c.md": each component percent-encoded, the separators kept.
std::string file_uri(const std::filesystem::path& path) {
  std::string uri = "file://";
  // relative_path leaves out the root "/", which would otherwise be a component of its own and add
  // an extra separator.
  for (const auto& component : std::filesystem::absolute(path).relative_path()) {
    uri += '/';
    uri += percent_encode_path(component.string());
  }
  return uri;
}

}  // namespace

std::expected<void, std::string> shell_open(std::string_view target) {
  if (faked()) return fake_call("open", {{"target", target}});
  // "--" would be taken by xdg-open as the target itself, so an option-like target is refused.
  if (target.starts_with("-")) return std::unexpected(fmt::format("refusing to open {}", target));
  return start({"xdg-open", std::string(target)});
}

std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path) {
  if (faked()) return fake_call("reveal", {{"path", path.string()}});
  std::error_code error;
  // A path that cannot be examined counts as no folder, so its parent is shown and no exception is
  // thrown.
  const bool folder = std::filesystem::is_directory(path, error);
  const auto shown = path_argument(folder ? path : path.parent_path());
  if (!shown) return std::unexpected(shown.error());
  return start({"xdg-open", *shown});
}

std::expected<void, std::string> set_clipboard_text(std::string_view text) {
  if (faked()) return fake_call("clipboard_text", {{"text", text}});
  return start({"xclip", "-selection", "clipboard", "-in"}, text);
}

std::expected<void, std::string> set_clipboard_files(std::span<const std::filesystem::path> files) {
  std::string uris;
  // Built before the faked() test so that the journal holds the same text xclip would receive.
  // Each entry, the last included, ends in CRLF, as text/uri-list asks.
  for (const auto& file : files) uris += file_uri(file) + "\r\n";
  if (faked()) return fake_call("clipboard_files", {{"uris", uris}});
  return start({"xclip", "-selection", "clipboard", "-target", "text/uri-list", "-in"}, uris);
}

std::expected<void, std::string> notify(std::string_view title, std::string_view body) {
  if (faked()) return fake_call("notify", {{"title", title}, {"body", body}});
  // "--" ends the options, so a title that starts with "-" is still shown as text. A failed start
  // falls through to standard error, which leaves the fake platform as the only source of an error
  // here.
  if (start({"notify-send", "--", std::string(title), std::string(body)})) return {};
  fmt::print(stderr, "[notify] {}: {}\n", title, body);
  return {};
}

}  // namespace quelto::platform
