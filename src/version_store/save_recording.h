#pragma once
// What an editor save records in the version history: the file as it was before the save, when the
// history never saw that content ("quelto-pre-save"), then the saved text ("quelto-edit").
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

struct SavedDocument {
  std::filesystem::path document;
  std::string content;                // the bytes written
  std::optional<std::string> before;  // the file's bytes before the write; none for a new file
  bool force = false;                 // the user asked for this save, or it ends the session
};

// Records nothing when the newest version holds the saved text, or when the newest is younger than
// the configured interval and the save is not forced. Blocks; never fails towards the caller: errors
// go to standard error with the "[history] " tag.
void record_save_versions(const SavedDocument& save);

}  // namespace quelto
