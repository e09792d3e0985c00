/*
 * Imitates program starts without starting anything: each call is journalled first, and only then
 * does the script decide how it ends. Starts that fail, even those with an empty argument list,
 * therefore leave a journal entry too.
 */
#include "platform/process_fake.h"

#include "platform/fake_journal.h"
#include "platform/fake_script.h"

namespace quelto::platform::fake_impl {
namespace {

std::string program_name(std::span<const std::string> argv) {
  // "/usr/bin/tool" gives "tool", so script keys do not depend on the folder.
  return argv.empty() ? std::string() : std::filesystem::path(argv.front()).filename().string();
}

nlohmann::ordered_json environment_json(const EnvironmentAdditions& environment) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  // For a repeated name the last value wins.
  for (const auto& [name, value] : environment) object[name] = value;
  return object;
}

}  // namespace

std::expected<void, std::string> spawn_detached(std::span<const std::string> argv,
                                                const EnvironmentAdditions& environment, std::string_view input) {
  nlohmann::ordered_json details{{"argv", argv}, {"env", environment_json(environment)}};
  if (!input.empty()) details["input"] = input;
  journal("process", "spawn", details);
  if (argv.empty()) return std::unexpected("no program to start");
  if (auto failure = scripted_text("process.spawn:" + program_name(argv))) return std::unexpected(*failure);
  return {};
}

std::expected<CapturedRun, std::string> run_and_capture(std::span<const std::string> argv,
                                                        std::chrono::milliseconds timeout, std::string_view input) {
  nlohmann::ordered_json details{{"argv", argv}, {"timeout_ms", timeout.count()}};
  if (!input.empty()) details["input"] = input;
  journal("process", "capture", details);
  // An empty argument list never reaches the script and ends in the error below.
  const auto answer = argv.empty() ? std::nullopt : scripted_answer("process.capture:" + program_name(argv));
  if (!answer) return std::unexpected("not started (no scripted answer)");
  if (answer->is_string()) return std::unexpected(answer->get<std::string>());
  CapturedRun run;
  // Absent keys take these defaults, so the answer {} is a run with exit code 0 and no output, not
  // the -1 of a fresh CapturedRun.
  run.output = answer->value("stdout", "");
  run.exit_code = answer->value("exit_code", 0);
  run.timed_out = answer->value("timed_out", false);
  return run;
}

}  // namespace quelto::platform::fake_impl
