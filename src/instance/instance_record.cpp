/*
 * Keeps the on-disk records through which running instances find each other. A record starts with
 * identity and token once the server has a port, and later rewrites read it back and lay the
 * window and tab state over it, so those first members survive. Listing walks the same folder,
 * turns each usable record into an entry with lower-cased paths, and deletes those of ended
 * processes. Failures end in no record or a skipped one, not in an error for the caller.
 */
#include "instance/instance_record.h"

#include <fmt/format.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

#include "app_state/tab_queries.h"
#include "instance/document_claim.h"
#include "json/json.h"
#include "platform/process.h"
#include "strings/utf8.h"
#include "util/atomic_write.h"
#include "util/file_read.h"
#include "util/path_kind.h"
#include "util/unix_time.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
// The record keeps its members in the order they were first written, which is the record's declared
// order: creation writes the first five, the rewrite adds the rest after them.
using RecordJson = nlohmann::ordered_json;

// One counter for the whole process, made at the first write and shared by creation and rewrite.
TempFileCounter& record_temp_counter() {
  static TempFileCounter counter;
  return counter;
}

// An existing folder is no error for create_directories, so the mode is set each time: a folder
// left with wider rights is narrowed before a token goes into it. When either step fails, no
// record is created.
bool ensure_live_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return !error;
}

void write_record(const fs::path& target, const RecordJson& record) {
  (void)write_file_atomically(target, record.dump(), record_temp_counter(), 0600);
}

// None when the file can't be read or isn't JSON. The value may still be of another type, such as
// an array, so callers check for an object before using keys.
std::optional<RecordJson> read_record(const fs::path& path) {
  auto text = read_whole_file(path);
  if (!text) return std::nullopt;
  auto value = json::parse_ordered_value(*text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// A negative number, a fraction or a string counts as absent, just like a missing key: -1 and "80"
// both give none.
std::optional<std::uint64_t> unsigned_member(const RecordJson& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// Copies the paths out in tab order, so the caller works on them after the read has ended. A tab
// without a document gives an empty path, which the caller has to skip.
std::vector<fs::path> tab_paths(const AppState& state) {
  return state.tabs.read([](const TabList& tabs) {
    std::vector<fs::path> paths;
    for (const auto& tab : tabs) paths.push_back(tab->md_file->read([](const fs::path& path) { return path; }));
    return paths;
  });
}

template <class Visit>
void for_each_record(const fs::path& folder, Visit visit) {
  // A folder that can't be opened, such as one not created yet, counts as holding no records.
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    if (entry.path().extension() != ".json") continue;
    if (auto record = read_record(entry.path()); record && record->is_object()) visit(entry.path(), *record);
  }
}

// A missing or non-array member gives an empty list, and elements that aren't strings are dropped
// without losing the rest.
std::vector<std::string> lowered_strings(const RecordJson& record, const char* key) {
  std::vector<std::string> texts;
  const auto found = record.find(key);
  if (found == record.end() || !found->is_array()) return texts;
  for (const auto& element : *found)
    if (element.is_string()) texts.push_back(lowercase_path_text(element.get<std::string>()));
  return texts;
}

}  // namespace

// Port 8080 gives "8080.json", so a new record replaces one left behind by an earlier process on
// the same port.
fs::path instance_record_path(const fs::path& folder, std::uint16_t port) {
  return folder / fmt::format("{}.json", port);
}

void create_instance_record(const AppState& state, const fs::path& live_folder) {
  const std::uint16_t port = state.server_port.load();
  const fs::path document = current_tab(state)->md_file->read([](const fs::path& path) { return path; });
  if (document.empty() || is_folder(document) || port == 0) return;
  if (!ensure_live_folder(live_folder)) return;
  const RecordJson record = {{"pid", static_cast<std::uint32_t>(::getpid())},
                                 {"port", port},
                                 {"token", state.token},
                                 {"md_file", path_text(document)},
                                 {"version", "0.0.0"}};
  write_record(instance_record_path(live_folder, port), record);
}

void write_instance_record(const AppState& state, std::uint64_t window_handle, const fs::path& live_folder) {
  const std::uint16_t port = state.server_port.load();
  if (port == 0) return;
  fs::path md_file = current_tab(state)->md_file->read([](const fs::path& path) { return path; });
  if (is_folder(md_file)) return;
  const std::vector<fs::path> paths = tab_paths(state);
  // A blank current tab lends no path, so the first tab that has one stands in: for tabs "" and
  // "/a.md" the record names "/a.md". With no path at all the old record stays as it is.
  if (md_file.empty()) {
    const auto first = std::ranges::find_if(paths, [](const fs::path& path) { return !path.empty(); });
    if (first == paths.end()) return;
    md_file = *first;
  }
  RecordJson files = RecordJson::array();
  for (const auto& path : paths)
    if (!path.empty() && !is_folder(path)) files.push_back(path_text(path));

  const fs::path target = instance_record_path(live_folder, port);
  auto record = read_record(target);
  if (!record) return;
  // JSON null becomes an empty object, or the next check would turn it away. Other types are left
  // untouched, since setting a member by key on them would throw.
  if (record->is_null()) *record = RecordJson::object();
  if (!record->is_object()) return;
  (*record)["md_file"] = path_text(md_file);
  (*record)["files"] = std::move(files);
  (*record)["hwnd"] = window_handle;
  (*record)["tabs"] = state.tabs_enabled;
  (*record)["last_active"] = now_unix_secs();
  write_record(target, *record);
}

std::vector<InstanceEntry> list_instances(const fs::path& live_folder, pid_t self) {
  std::vector<InstanceEntry> entries;
  for_each_record(live_folder, [&](const fs::path& file, const RecordJson& record) {
    const auto port = unsigned_member(record, "port");
    const auto token = record.find("token");
    // The range is checked before the cast below narrows the number: 65616 would otherwise wrap to
    // port 80.
    if (!port || *port > UINT16_MAX || token == record.end() || !token->is_string()) return;
    const auto pid = unsigned_member(record, "pid");
    // A larger number would not fit pid_t and could turn negative. This process's own record is
    // left out, so a start can't hand over to itself.
    if (!pid || *pid > INT32_MAX || static_cast<pid_t>(*pid) == self) return;
    if (!platform::pid_alive(static_cast<pid_t>(*pid))) {
      std::error_code ignored;
      fs::remove(file, ignored);
      return;
    }
    const auto md_file = record.find("md_file");
    // Optional members fall back to empty or 0, so a record that creation wrote and no rewrite has
    // touched is still listed, with no window handle and no activity time.
    entries.push_back({.token = token->get<std::string>(),
                       .md_file = md_file != record.end() && md_file->is_string()
                                      ? lowercase_path_text(md_file->get<std::string>())
                                      : std::string(),
                       .files = lowered_strings(record, "files"),
                       .hwnd = unsigned_member(record, "hwnd").value_or(0),
                       .last_active = unsigned_member(record, "last_active").value_or(0),
                       .port = static_cast<std::uint16_t>(*port),
                       .pid = static_cast<pid_t>(*pid)});
  });
  return entries;
}

void cleanup_live_sessions(const fs::path& live_folder, pid_t self) {
  for_each_record(live_folder, [&](const fs::path& file, const RecordJson& record) {
    // Matches by process id, not by file name, so the port needn't be known. A record without a
    // usable id compares unequal and is kept.
    if (unsigned_member(record, "pid") != static_cast<std::uint64_t>(self)) return;
    std::error_code ignored;
    fs::remove(file, ignored);
  });
}

}  // namespace quelto
