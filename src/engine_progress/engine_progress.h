#pragma once
// The process-wide progress of engine downloads, one entry per engine id, which
// downloads write and the page polls to draw its progress bar. Progress is
// advisory: an update never fails a download.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quelto {

enum class EnginePhase : std::uint8_t { connecting, downloading, writing, done, error };

// "connecting", "downloading", "writing", "done" or "error".
std::string_view engine_phase_name(EnginePhase phase);

// The page's bar reads (max(file_index - 1, 0) + min(received / total, 1)) /
// file_count, so `file_index` counts from 1 for the file in work and `total`
// stays 0 when no length was declared.
struct EngineProgress {
  std::string file;
  std::string error;
  std::uint64_t file_index = 0;
  std::uint64_t file_count = 0;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  EnginePhase phase = EnginePhase::connecting;
};

// A download of `file_count` files starts: texts and numbers cleared, phase
// connecting.
void engine_progress_begin(std::string_view id, std::uint64_t file_count);
// One mirror attempt for a file starts.
void engine_progress_fetch_start(std::string_view id, std::string_view file, std::uint64_t file_index);
// A 2xx answer arrived; its declared length, 0 when none.
void engine_progress_accepted(std::string_view id, std::uint64_t declared_length);
void engine_progress_chunk(std::string_view id, std::uint64_t bytes);
// A file already in the cache is skipped: it counts as whole; the phase stays.
void engine_progress_file_present(std::string_view id, std::string_view file, std::uint64_t file_index);
void engine_progress_writing(std::string_view id);
void engine_progress_done(std::string_view id);
void engine_progress_fail(std::string_view id, std::string_view message);

// Every entry, taken in one pass under the registry lock.
std::map<std::string, EngineProgress> engine_progress_snapshot();

}  // namespace quelto
