/*
 * Reads the whole journal and parses it line by line; a line that is not valid JSON, even an empty
 * one, throws.
 */
#include "support/journal_lines.h"

#include <sstream>
#include <string>

#include "support/scoped_env.h"

namespace quelto::testing {

std::vector<nlohmann::json> journal_lines(const std::filesystem::path& journal) {
  std::vector<nlohmann::json> lines;
  std::istringstream text(read_file(journal));
  for (std::string line; std::getline(text, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace quelto::testing
