#pragma once
// Scripted answers of the fakes. A question has a dotted name ("dialog.open_file"); its answer is
//   - the environment variable QUELTO_FAKE_ + the name upper-cased with '.', '-' and ':' as '_'
//     (a text answer), else
//   - the member of that name in the JSON object of the file named by QUELTO_PLATFORM_SCRIPT. A JSON
//     array there is a queue: each question takes the next element, and once it is used up there is
//     no answer.
// No answer means the fake's default, which never waits for anything.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quelto::platform {

std::optional<nlohmann::json> scripted_answer(std::string_view question);

// The answer when it is a text.
std::optional<std::string> scripted_text(std::string_view question);

// The environment variable that answers `question`.
std::string scripted_answer_variable(std::string_view question);

}  // namespace quelto::platform
