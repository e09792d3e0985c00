#pragma once
// Test helpers: environment variables set or unset for one scope, and temporary folders.
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto::testing {

// Sets (or, with nothing, unsets) variables and restores their previous values when it goes away.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values);
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv();

  void set(const char* name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh empty folder under the system's temporary folder (or the given one), removed with
// everything in it.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::filesystem::path& parent);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Points APPDATA, LOCALAPPDATA and USERPROFILE at three folders inside one temporary folder.
class TempUserFolders {
 public:
  TempUserFolders();

  std::filesystem::path roaming() const { return root_.path() / "roaming"; }
  std::filesystem::path local() const { return root_.path() / "local"; }
  std::filesystem::path profile() const { return root_.path() / "profile"; }

 private:
  TempDir root_;
  ScopedEnv env_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace quelto::testing
