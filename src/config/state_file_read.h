#pragma once
// How the read of a JSON state file turned out, for writers that must not overwrite a file they
// could not read (a corrupt one is copied aside first).
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "json/json.h"
#include "util/file_read.h"

namespace quelto {

enum class StateFileState {
  loaded,      // read and parsed
  missing,     // no file: the record's defaults
  unparsable,  // read, but not a valid record: the defaults; `content` holds the bytes
  unreadable,  // exists but could not be read: the defaults; `problem` says why
};

template <class Record>
struct StateFileRead {
  Record record;
  StateFileState state = StateFileState::missing;
  std::string content;
  std::string problem;
};

// Reads and decodes the file; writes nothing.
template <class Record>
StateFileRead<Record> read_state_file(const std::filesystem::path& path) {
  StateFileRead<Record> read;
  auto content = read_whole_file(path);
  if (!content) {
    const bool missing = content.error() == std::errc::no_such_file_or_directory;
    read.state = missing ? StateFileState::missing : StateFileState::unreadable;
    if (!missing) read.problem = content.error().message();
    return read;
  }
  auto parsed = json::decode_document<Record>(*content);
  if (!parsed) {
    read.state = StateFileState::unparsable;
    read.content = std::move(*content);
    return read;
  }
  read.record = std::move(*parsed);
  read.state = StateFileState::loaded;
  return read;
}

}  // namespace quelto
