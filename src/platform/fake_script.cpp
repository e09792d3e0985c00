/*
 * Looks up a fake's answer in the environment first and then in the script file. The file is read
 * again for each question that reaches it, while the queue positions stay in memory.
 */
#include "platform/fake_script.h"

#include <map>
#include <mutex>

#include "platform/environment.h"
#include "strings/ascii.h"
#include "util/file_read.h"

namespace quelto::platform {
namespace {

// How far each queue of the script file has been taken, for the life of the process.
struct QueuePositions {
  std::mutex mutex;
  std::map<std::string, std::size_t, std::less<>> taken;
};

QueuePositions& queue_positions() {
  static auto* positions = new QueuePositions;  // never destroyed: fakes may answer during exit
  return *positions;
}

std::optional<nlohmann::json> script_file_member(std::string_view question) {
  const auto path = env_value("QUELTO_PLATFORM_SCRIPT");
  if (!path || path->empty()) return std::nullopt;
  const auto text = read_whole_file(*path);
  if (!text) return std::nullopt;
  // Parsing without exceptions turns malformed JSON into a discarded value, which fails the object
  // test and so means no answer.
  const nlohmann::json script = nlohmann::json::parse(*text, nullptr, false);
  if (!script.is_object()) return std::nullopt;
  const auto member = script.find(question);
  if (member == script.end()) return std::nullopt;
  if (!member->is_array()) return *member;
  QueuePositions& positions = queue_positions();
  // The lock covers both the size test and the step forward, so two threads never take the same
  // element.
  const std::lock_guard lock(positions.mutex);
  // A queue asked for the first time starts at 0. With ["a", "b"] the answers are "a", "b", then
  // none.
  std::size_t& next = positions.taken[std::string(question)];
  if (next >= member->size()) return std::nullopt;
  return (*member)[next++];
}

}  // namespace

// "dialog.open_file" becomes "QUELTO_FAKE_DIALOG_OPEN_FILE".
std::string scripted_answer_variable(std::string_view question) {
  std::string name = "QUELTO_FAKE_";
  for (const char c : question) {
    if (c == '.' || c == '-' || c == ':') {
      name += '_';
    } else {
      name += ascii_upper(c);
    }
  }
  return name;
}

std::optional<nlohmann::json> scripted_answer(std::string_view question) {
  // A variable set to an empty text is still an answer, and it leaves the file's queue untouched.
  if (auto value = env_value(scripted_answer_variable(question).c_str())) return nlohmann::json(*value);
  return script_file_member(question);
}

std::optional<std::string> scripted_text(std::string_view question) {
  auto answer = scripted_answer(question);
  if (!answer || !answer->is_string()) return std::nullopt;
  return answer->get<std::string>();
}

}  // namespace quelto::platform
