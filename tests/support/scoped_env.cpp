/*
 * Changes environment variables and makes temporary folders for a test, and undoes both in
 * destructors. ScopedEnv keeps each former value in saved_, TempDir owns one folder, and
 * TempUserFolders joins the two. The environment belongs to the whole process, so other threads
 * see the changes too.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quelto::testing {
namespace {

std::optional<std::string> current_value(const char* name) {
  const char* value = std::getenv(name);
  // Keeps an unset variable apart from an empty one, so that restoring unsets it again.
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void assign_variable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace

ScopedEnv::ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
  for (const auto& [name, value] : values) set(name, value);
}

ScopedEnv::~ScopedEnv() {
  // Goes backwards so that the oldest value wins: a variable at 1, set to 2 and then 3, has saved
  // 1 and 2, and is put back to 2 and then 1.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) assign_variable(it->first.c_str(), it->second);
}

void ScopedEnv::set(const char* name, const std::optional<std::string>& value) {
  saved_.emplace_back(name, current_value(name));
  assign_variable(name, value);
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
  std::string pattern = (parent / "quelto-test-XXXXXX").string();
  // mkdtemp replaces the six X characters inside pattern itself, which then holds the real folder
  // name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner access back in case a test took it from the folder, as remove_all could not
  // list it otherwise. Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

TempUserFolders::TempUserFolders() {
  // Only the variables are set; the three folders do not exist until something creates them, as
  // write_file does for its parent folders.
  env_.set("APPDATA", roaming().string());
  env_.set("LOCALAPPDATA", local().string());
  env_.set("USERPROFILE", profile().string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, not an error.
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace quelto::testing
