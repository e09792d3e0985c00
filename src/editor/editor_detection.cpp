/*
 * Finds the program behind a known editor id by running it, then probing install folders, then
 * asking the registry, and stops at the first hit. detect_editor does this slow work;
 * resolve_editor keeps its answer in a map shared by all threads. A failed search is kept as well,
 * so an editor installed later is not noticed until the process starts anew.
 */
#include "editor/editor_detection.h"

#include <array>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "platform/process.h"
#include "platform/reg_query.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

// The account folder searched beside "Administrator" for per-user installs of Visual Studio Code.
constexpr std::string_view kAccountFolder = "User";

// Candidates are built as drive, folder and file; each character of drives is one drive letter.
struct InstallPlaces {
  std::string_view id;
  std::string_view drives;
  std::vector<std::string_view> folders;
  std::string_view file;
};

const std::array<InstallPlaces, 3>& install_places() {
  static const std::array<InstallPlaces, 3> places{{
      {"notepad++", "CDEF", {"Notepad++", "Program Files\\Notepad++", "Program Files (x86)\\Notepad++"}, "notepad++.exe"},
      {"subl",
       "CDEF",
       {"SublimeText3", "SublimeText4", "Program Files\\Sublime Text", "Program Files\\Sublime Text 3",
        "Program Files\\Sublime Text 4", "Program Files (x86)\\Sublime Text", "Program Files (x86)\\Sublime Text 3"},
       "sublime_text.exe"},
      {"emeditor",
       "CDEFZ",
       {"EmEditor", "Program Files\\EmEditor", "Program Files (x86)\\EmEditor", "emed64", "EmEditor64"},
       "EmEditor.exe"},
  }};
  return places;
}

// The order decides which install wins, because installed_program takes the first candidate that
// exists: per-user folders come before the program folders, and the per-user code.cmd before
// Code.exe.
std::vector<std::string> code_candidates(char drive) {
  const std::string root = std::string(1, drive) + ":\\";
  const std::string account = std::string(kAccountFolder);
  const std::string user_install = "\\AppData\\Local\\Programs\\Microsoft VS Code\\";
  return {root + "Users\\" + account + user_install + "bin\\code.cmd",
          root + "Users\\Administrator" + user_install + "bin\\code.cmd",
          root + "Users\\" + account + user_install + "Code.exe",
          root + "Users\\Administrator" + user_install + "Code.exe",
          root + "Program Files\\Microsoft VS Code\\bin\\code.cmd",
          root + "Program Files (x86)\\Microsoft VS Code\\bin\\code.cmd"};
}

std::optional<std::string> installed_program(std::string_view id) {
  std::error_code error;
  // This id has its own branch because its candidates include code.cmd, which is_exe_file would
  // refuse.
  if (id == "code") {
    for (const char drive : std::string_view("CDEF")) {
      for (const std::string& candidate : code_candidates(drive)) {
        // The error_code overload makes a drive that cannot be read count as a missing file
        // instead of throwing.
        if (fs::exists(candidate, error)) return candidate;
      }
    }
    return std::nullopt;
  }
  for (const InstallPlaces& places : install_places()) {
    if (places.id != id) continue;
    for (const char drive : places.drives) {
      for (std::string_view folder : places.folders) {
        // The first drive and second folder of "notepad++" give "C:\Program
        // Files\Notepad++\notepad++.exe". All folders of one drive are tried before the next
        // drive.
        const std::string candidate =
            std::string(1, drive) + ":\\" + std::string(folder) + "\\" + std::string(places.file);
        if (is_exe_file(candidate)) return candidate;
      }
    }
  }
  return std::nullopt;
}

// Doubles as the list of ids that may be probed: detect_editor refuses an id without keys, so a
// new editor needs an entry here as well as its install places.
std::vector<std::string_view> app_path_keys(std::string_view id) {
  if (id == "notepad++") return {"notepad++.exe"};
  if (id == "code") return {"code.exe", "VisualStudioCode.exe"};
  if (id == "subl") return {"sublime_text.exe"};
  if (id == "emeditor") return {"EmEditor.exe"};
  return {};
}

bool registry_value_fits(std::string_view id, std::string_view value) {
  if (id == "code") {
    std::error_code error;
    // Any existing path will do for this id, such as a .cmd script; the other ids insist on an
    // .exe file.
    return !value.empty() && (is_exe_file(std::string(value)) || fs::exists(std::string(value), error));
  }
  return is_exe_file(std::string(value));
}

std::optional<std::string> registered_program(std::string_view id) {
  for (std::string_view key : app_path_keys(id)) {
    for (std::string_view root : {"HKLM", "HKCU"}) {
      const std::string output = reg_query_default(
          std::string(root) + "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::string(key));
      std::string_view rest = output;
      while (!rest.empty()) {
        // Without a line break find returns npos, which the minimum turns into the rest of the
        // text. The same cap below keeps the step past the break from overrunning the last line.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = trim_unicode(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // From "(Default)    REG_SZ    C:\x\code.exe" only the part after the type is kept, 6
        // being the length of "REG_SZ". Lines without the type are tested as they are and passed
        // over unless they fit.
        if (const std::size_t type = line.rfind("REG_SZ"); type != std::string_view::npos) {
          line = line.substr(type + 6);
        }
        line = trim_unicode(line);
        if (registry_value_fits(id, line)) return std::string(line);
      }
    }
  }
  return std::nullopt;
}

// Held only while the map is read or written, not during a probe.
std::mutex cache_mutex;
// An empty optional records a search that found nothing, unlike a missing key, which means not
// searched yet. std::less<> lets find take a string_view without building a string.
std::map<std::string, std::optional<std::string>, std::less<>> detection_cache;  // guarded by cache_mutex

}  // namespace

bool is_exe_file(const fs::path& path) {
  std::error_code error;
  const std::string text = path.string();
  // The length test comes first because size() - 4 would wrap around on a shorter text. The disk
  // is asked only once the ending fits.
  return text.size() >= 4 && ascii_iequals(std::string_view(text).substr(text.size() - 4), ".exe") &&
         fs::exists(path, error);
}

bool command_runs(std::string_view command) {
  const std::array<std::string, 2> argv{std::string(command), "--version"};
  auto run = platform::run_and_capture(argv, kEditorProbeTimeout);
  // The exit code is not considered: a program that starts and reports failure still counts as
  // present.
  return run && !run->timed_out;
}

std::string reg_query_default(std::string_view key) {
  const std::array<std::string, 5> arguments{"query", std::string(key), "/ve", "/t", "REG_SZ"};
  return utf8_lossy(platform::reg_query(arguments).output);
}

std::optional<std::string> detect_editor(std::string_view id) {
  // Only the known editors are probed: an id from a request never names a program to run.
  if (app_path_keys(id).empty()) return std::nullopt;
  // A command that runs is returned by its bare name, not as a full path.
  if (command_runs(id)) return std::string(id);
  if (auto installed = installed_program(id)) return installed;
  return registered_program(id);
}

std::optional<std::string> resolve_editor(std::string_view id) {
  {
    std::lock_guard lock(cache_mutex);
    // Returns a remembered "not found" too, without probing again.
    if (auto it = detection_cache.find(id); it != detection_cache.end()) return it->second;
  }
  auto detected = detect_editor(id);  // never under the lock: probes may take seconds
  std::lock_guard lock(cache_mutex);
  // Two threads may miss the cache together and both probe; the later one then overwrites the
  // entry.
  detection_cache.insert_or_assign(std::string(id), detected);
  return detected;
}

// The first call for an id pays for the whole detection; a resolve_editor call after it reads the
// cache.
bool editor_available(std::string_view id) { return resolve_editor(id).has_value(); }

}  // namespace quelto
