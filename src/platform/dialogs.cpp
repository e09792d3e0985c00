/*
 * Shows file dialogs and message boxes by running zenity as a child process and reading its exit
 * code and output. Each function that shows a dialog first checks for the fake, which journals the
 * request and takes a scripted answer. Otherwise it builds an argument list, zenity runs with it,
 * and the result becomes a path or an answer. For the file dialogs, a cancel, a failed run and a
 * missing desktop all end as the same empty result. The one shared state is the parent window,
 * read anew for each dialog.
 */
#include "platform/dialogs.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <atomic>

#include "platform/desktop.h"
#include "platform/environment.h"
#include "platform/fake_journal.h"
#include "platform/fake_script.h"
#include "platform/process.h"
#include "platform/search_path.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;

// A dialog waits for a person; the limit only keeps a lost dialog from holding the program forever.
constexpr auto kDialogTimeLimit = 1h;

bool faked() { return platform_kind() == PlatformKind::fake; }

// Atomic because one thread may set it while another is building a dialog's command; 0 means no
// parent.
std::atomic<std::uint64_t> dialog_parent{0};

// zenity's own arguments: the window it belongs to, then the dialog's.
std::vector<std::string> zenity_command(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "zenity");
  // The parent is read once, so the test and the formatted number agree even if it changes
  // meanwhile. Inserting at index 1 keeps the program name first: "zenity", "--attach=77",
  // "--file-selection".
  if (const std::uint64_t parent = dialog_parent) arguments.insert(arguments.begin() + 1, fmt::format("--attach={}", parent));
  return arguments;
}

nlohmann::ordered_json filters_json(const std::vector<FileFilter>& filters) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const FileFilter& filter : filters) list.push_back({{"name", filter.name}, {"patterns", filter.patterns}});
  return list;
}

// The request is journalled before the script is asked, so a cancelled dialog leaves its line too.
// The call "open_file" looks up "dialog.open_file"; a missing or empty answer counts as a cancel.
std::optional<std::filesystem::path> fake_path_dialog(std::string_view call, nlohmann::ordered_json details) {
  journal("dialog", call, details);
  auto answer = scripted_text(fmt::format("dialog.{}", call));
  if (!answer || answer->empty()) return std::nullopt;
  return std::filesystem::path(*answer);
}

// zenity's answer: what it printed, without the line end, when the user chose something.
std::optional<std::string> run_zenity(std::vector<std::string> arguments) {
  // Without a desktop no process is started, and the caller sees a cancel at once.
  if (!has_desktop()) return std::nullopt;
  const auto run = run_and_capture(zenity_command(std::move(arguments)), kDialogTimeLimit);
  // A run that gave no result and a non-zero exit code are treated alike, so callers cannot tell a
  // cancel from a failure.
  if (!run || run->exit_code != 0) return std::nullopt;
  // Only line ends at the very end are stripped, "/tmp/a.md\n" becoming "/tmp/a.md"; blanks may
  // belong to the file name and stay.
  std::string chosen = run->output;
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  return chosen;
}

void add_filters(std::vector<std::string>& arguments, const std::vector<FileFilter>& filters) {
  for (const FileFilter& filter : filters) {
    // One argument per filter, the name before the bar and the patterns after it, separated by
    // blanks: "--file-filter=Text | *.txt *.log".
    arguments.push_back(fmt::format("--file-filter={} | {}", filter.name, fmt::join(filter.patterns, " ")));
  }
}

// An empty answer is no choice, so callers never receive an empty path from here.
std::optional<std::filesystem::path> chosen_path(std::optional<std::string> answer) {
  if (!answer || answer->empty()) return std::nullopt;
  return std::filesystem::path(*answer);
}

// The dialog's default extension, added to a name typed without one.
std::optional<std::filesystem::path> with_default_extension(std::optional<std::filesystem::path> chosen,
                                                            const std::string& extension) {
  // With "csv", "report" becomes "report.csv", while "report.txt" and "notes.v2" stay as they are
  // because they already have an extension. A name such as ".profile" counts as having none and
  // becomes ".profile.csv".
  if (chosen && !extension.empty() && !chosen->has_extension()) *chosen += "." + extension;
  return chosen;
}

std::optional<std::filesystem::path> linux_open_file(const OpenFileRequest& request) {
  std::vector<std::string> arguments{"--file-selection", "--title=" + request.title};
  add_filters(arguments, request.filters);
  return chosen_path(run_zenity(std::move(arguments)));
}

// The match is exact and case-sensitive; any other text gives the fallback.
MessageBoxAnswer parse_answer(const std::string& text, MessageBoxAnswer fallback) {
  if (text == "ok") return MessageBoxAnswer::ok;
  if (text == "yes") return MessageBoxAnswer::yes;
  if (text == "no") return MessageBoxAnswer::no;
  if (text == "cancel") return MessageBoxAnswer::cancel;
  return fallback;
}

std::string_view zenity_kind(const MessageBoxRequest& request) {
  // The buttons decide before the icon does: only the question kind offers yes and no, so a yes/no
  // box does not show the icon it was given.
  if (request.buttons == MessageBoxButtons::yes_no) return "--question";
  switch (request.icon) {
    case MessageBoxIcon::information:
      return "--info";
    case MessageBoxIcon::warning:
      return "--warning";
    case MessageBoxIcon::error:
      return "--error";
  }
  return "--info";
}

}  // namespace

// The fake is tested first, so tests need neither a desktop nor zenity.
bool file_dialogs_available() { return faked() || (has_desktop() && find_on_search_path("zenity")); }

std::optional<std::filesystem::path> open_file_dialog(const OpenFileRequest& request) {
  if (faked()) return fake_path_dialog("open_file", {{"title", request.title}, {"filters", filters_json(request.filters)}});
  return linux_open_file(request);
}

// Differs from open_file_dialog only in the fake, where it has its own journal call and script
// question; on Linux both show the same dialog.
std::optional<std::filesystem::path> pick_icon_dialog(const OpenFileRequest& request) {
  if (faked()) return fake_path_dialog("pick_icon", {{"title", request.title}, {"filters", filters_json(request.filters)}});
  return linux_open_file(request);
}

std::optional<std::filesystem::path> save_file_dialog(const SaveFileRequest& request) {
  if (faked()) {
    // The fake completes the name like the real dialog but does not ask about an existing file, so
    // a test needs no second answer.
    return with_default_extension(fake_path_dialog("save_file", {{"title", request.title},
                                                                 {"filters", filters_json(request.filters)},
                                                                 {"folder", request.folder.string()},
                                                                 {"file_name", request.file_name},
                                                                 {"default_extension", request.default_extension}}),
                                  request.default_extension);
  }
  // The folder and the proposed name travel as one path. With an empty name the path ends in a
  // slash and gives the folder alone; with an empty folder it is just the name.
  std::vector<std::string> arguments{"--file-selection", "--save", "--confirm-overwrite",
                                     "--filename=" + (request.folder / request.file_name).string()};
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  add_filters(arguments, request.filters);
  // The path as typed is kept beside the completed one, since only a difference between them calls
  // for a second question. Typing "report" when "report.csv" exists leads there; typing
  // "report.csv" does not.
  const auto typed = chosen_path(run_zenity(std::move(arguments)));
  auto chosen = with_default_extension(typed, request.default_extension);
  // zenity asked about the name as typed; a file under the completed name is asked about here.
  if (chosen && chosen != typed && std::filesystem::exists(*chosen)) {
    const MessageBoxAnswer answer = message_box({.text = chosen->filename().string() + " already exists. Replace it?",
                                                 .caption = request.title,
                                                 .buttons = MessageBoxButtons::yes_no,
                                                 .icon = MessageBoxIcon::warning});
    // Anything but a clear yes, including the cancel returned when no box could be shown, gives up
    // the save and leaves the existing file alone.
    if (answer != MessageBoxAnswer::yes) return std::nullopt;
  }
  return chosen;
}

std::optional<std::filesystem::path> pick_folder_dialog(const std::string& title) {
  if (faked()) return fake_path_dialog("pick_folder", {{"title", title}});
  return chosen_path(run_zenity({"--file-selection", "--directory", "--title=" + title}));
}

MessageBoxAnswer message_box(const MessageBoxRequest& request) {
  if (faked()) {
    journal("dialog", "message_box",
            {{"text", request.text},
             {"caption", request.caption},
             {"buttons", request.buttons == MessageBoxButtons::yes_no ? "yes_no" : "ok"}});
    const auto answer = scripted_text("dialog.message_box");
    // A missing or unknown answer cancels. A scripted answer is not checked against the buttons,
    // so "ok" can come back from a yes/no box.
    return answer ? parse_answer(*answer, MessageBoxAnswer::cancel) : MessageBoxAnswer::cancel;
  }
  if (has_desktop()) {
    // Markup is turned off so that characters such as "<" and "&" in the text are shown as
    // written. The arguments go out as a list, one element each.
    const std::vector<std::string> arguments =
        zenity_command({std::string(zenity_kind(request)), "--no-markup", "--title=" + request.caption, "--text=" + request.text});
    // A missing result or a negative exit code falls through to standard error, so the message is
    // not lost.
    if (const auto run = run_and_capture(arguments, kDialogTimeLimit); run && run->exit_code >= 0) {
      // A box with a single button has one outcome, so closing its window counts as ok too.
      if (request.buttons == MessageBoxButtons::ok) return MessageBoxAnswer::ok;
      // Any non-zero code is a no, which includes closing the question without choosing.
      return run->exit_code == 0 ? MessageBoxAnswer::yes : MessageBoxAnswer::no;
    }
  }
  fmt::print(stderr, "{}\n{}\n", request.caption, request.text);
  return MessageBoxAnswer::cancel;
}

void attach_dialogs_to(std::uint64_t x_window) { dialog_parent = x_window; }

}  // namespace quelto::platform
