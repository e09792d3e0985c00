/*
 * Carries out the file operations of an extension on one resolved path and reports each result as
 * a reply object. run_ext_file_op resolves the path first, telling the resolver whether the
 * operation writes, and then branches by name. Before content is written, its size is checked and
 * the tabs are asked whether someone is editing the target. Whole files are replaced atomically,
 * while an append works on one open descriptor from check to write.
 */
#include "server/ext/ext_file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "extensions/ext_sandbox.h"
#include "extensions/ext_state_file.h"
#include "server/ext_replies.h"
#include "strings/utf8.h"
#include "util/fd_write.h"
#include "util/file_read.h"
#include "util/path_kind.h"
#include "util/unique_fd.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

// A name added here is routed to run_ext_file_op at once. It needs a branch there too, because the
// last line of that function treats whatever is left as an append.
constexpr std::string_view kFileOps[] = {"resolve", "read", "write", "append", "ensure", "exists", "list_dir"};

// "ensure" counts as writing even when the file turns out to exist, since the path is resolved
// before anyone looks.
bool writes(std::string_view op) { return op == "write" || op == "append" || op == "ensure"; }

// Joins a fixed code and a changing detail, as in "write-failed: not a regular file", so a caller
// can test the part before the colon.
nlohmann::json failed(std::string_view code, std::string_view detail) {
  return ext_error_reply(fmt::format("{}: {}", code, detail));
}

// A final link is never followed and a pipe never waited on; only regular files pass.
nlohmann::json read_op(const fs::path& path) {
  auto bytes = read_whole_file(path, kExtReadLimit, FinalLink::refuse);
  if (!bytes && bytes.error() == FileReadError::too_large) return ext_error_reply("too-large");
  if (!bytes) return failed("read-failed", bytes.error().message());
  // JSON strings must be UTF-8, and the JSON library by default throws when it serialises invalid
  // bytes, so the file's bytes are converted first.
  return ext_ok_reply({{"path", path.string()}, {"text", utf8_lossy(*bytes)}});
}

// `bytes` is the length of the text, which is also the new size of the file.
nlohmann::json write_op(const fs::path& path, std::string_view text) {
  if (auto written = write_file_atomic(path, text); !written) return failed("write-failed", written.error());
  return ext_ok_reply({{"bytes", text.size()}, {"path", path.string()}});
}

// Starts the text on a line of its own: appending "b" to a file holding "a" gives "a", a line feed
// and "b", and `bytes` reports 3, the size of the whole file and not of the addition.
nlohmann::json append_op(const fs::path& path, std::string_view text) {
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  if (error) return failed("write-failed", error.message());
  // Reading is needed for the look at the last byte, and O_APPEND puts each write at the current
  // end. O_NOFOLLOW makes a final link fail, and O_NONBLOCK keeps the open from waiting on a pipe.
  const UniqueFd file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!file.ok()) return failed("write-failed", last_os_error());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return failed("write-failed", last_os_error());
  // Checked on the open descriptor, so the file tested is the one written, even if the path is
  // replaced meanwhile.
  if (!S_ISREG(info.st_mode)) return failed("write-failed", "not a regular file");
  // Starting from a line feed means that an empty file or a failed read adds no separator. The
  // size test also keeps the offset from becoming -1.
  char last = '\n';
  const bool needs_line_feed =
      info.st_size > 0 && ::pread(file.get(), &last, 1, info.st_size - 1) == 1 && last != '\n';
  if (needs_line_feed) {
    if (auto written = write_all(file.get(), "\n"); !written) return failed("write-failed", written.error());
  }
  if (auto written = write_all(file.get(), text); !written) return failed("write-failed", written.error());
  // The text is already written by now, so a failing fstat reports size 0 instead of an error.
  const std::uint64_t size = ::fstat(file.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return ext_ok_reply({{"bytes", size}, {"path", path.string()}});
}

nlohmann::json ensure_op(AppState& state, const fs::path& path, std::string_view template_text) {
  // Whatever already exists at the path wins, and the template is then not used.
  if (path_exists(path)) return ext_ok_reply({{"created", false}, {"path", path.string()}});
  if (is_target_being_edited(state, path)) return ext_error_reply("target-editing");
  if (auto written = write_file_atomic(path, template_text); !written) return failed("write-failed", written.error());
  return ext_ok_reply({{"created", true}, {"path", path.string()}});
}

std::uint64_t modified_ms(const struct stat& info) {
  // Seconds and nanoseconds become milliseconds: 2 s and 500000000 ns give 2500. Times before 1970
  // come out negative and are answered as 0.
  const std::int64_t ms = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

nlohmann::json list_dir_op(const fs::path& path) {
  std::error_code error;
  // Given a file, the listing shows the folder that holds it; `dir` in the reply tells which
  // folder was read.
  const fs::path folder = fs::is_directory(path, error) || !path.has_parent_path() ? path : path.parent_path();
  std::vector<nlohmann::json> items;
  fs::directory_iterator entries(folder, error);
  if (error) return failed("list-failed", error.message());
  for (const fs::directory_entry& entry : entries) {
    // Links count as files and show their own time and size.
    struct stat info {};
    // An entry that vanishes between listing and lstat stays in the list, as a non-folder with
    // zero time and size.
    const bool known = ::lstat(entry.path().c_str(), &info) == 0;
    items.push_back({{"isDir", known && S_ISDIR(info.st_mode)},
                     {"mtime", known ? modified_ms(info) : 0},
                     {"name", entry.path().filename().string()},
                     {"size", known && !S_ISDIR(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0}});
  }
  // Directory order is unspecified, so the names are sorted, by bytes: "B.md" comes before "a.md".
  std::ranges::sort(items, {}, [](const nlohmann::json& item) { return item["name"].get_ref<const std::string&>(); });
  return ext_ok_reply({{"dir", folder.string()}, {"items", std::move(items)}});
}

// fs::canonical fails for a file that does not exist. Keeping the given path still lets two equal
// spellings match.
fs::path canonical_or_same(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  return error ? path : canonical;
}

}  // namespace

bool is_ext_file_op(std::string_view op) { return std::ranges::find(kFileOps, op) != std::end(kFileOps); }

nlohmann::json run_ext_file_op(AppState& state, const ExtManifest& ext, const ExtApiBody& body) {
  const std::string_view op = body.op;
  auto resolved = resolve_ext_path(ext, body.path, writes(op));
  if (!resolved) return ext_error_reply(resolved.error());
  const fs::path& path = *resolved;
  if (op == "resolve") return ext_ok_reply({{"exists", path_exists(path)}, {"path", path.string()}});
  if (op == "exists") return ext_ok_reply({{"exists", path_exists(path)}});
  if (op == "read") return read_op(path);
  if (op == "list_dir") return list_dir_op(path);
  if (op == "ensure") {
    if (body.template_text.size() > kExtWriteLimit) return ext_error_reply("too-large");
    return ensure_op(state, path, body.template_text);
  }
  // The limit covers the text sent with this call, not the file it ends up in; exactly 2097152
  // bytes still pass.
  if (body.text.size() > kExtWriteLimit) return ext_error_reply("too-large");
  if (is_target_being_edited(state, path)) return ext_error_reply("target-editing");
  return op == "write" ? write_op(path, body.text) : append_op(path, body.text);
}

bool is_target_being_edited(const AppState& state, const fs::path& path) {
  const fs::path target = canonical_or_same(path);
  return state.tabs.read([&](const TabList& tabs) {
    return std::ranges::any_of(tabs, [&](const std::shared_ptr<TabState>& tab) {
      const fs::path document = tab->md_file->copy();
      // A tab may have no document, and an empty path must not be compared with the target.
      if (document.empty()) return false;
      return tab->editing && canonical_or_same(document) == target;
    });
  });
}

}  // namespace quelto
