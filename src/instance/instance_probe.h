#pragma once
// Talking to another instance over its local API: the probe of its tabs and the hand-off requests.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "instance/instance_record.h"

namespace quelto {

enum class ProbeOutcome {
  answered,      // tabs_enabled and probed_files are filled in
  error_status,  // it answered with a status outside 200..299: probed_files stays none
  unparsable,    // it answered success with a body that is no JSON
  gone,          // nothing listens on its port any more: its record was deleted
  unreachable,   // no answer in time, or a broken exchange: skipped, its record kept
};

// GET /_tabs on the instance's port, with its token.
ProbeOutcome probe_instance(InstanceEntry& entry, const std::filesystem::path& live_folder,
                            std::chrono::milliseconds timeout);

// POST /_tabs/<action> ("activate" or "open") with the path and the line: true on a 2xx answer.
bool handoff_to_instance(std::uint16_t port, std::string_view token, std::string_view action,
                         const std::filesystem::path& path, std::optional<std::uint32_t> line,
                         std::chrono::milliseconds timeout);

// POST /_locate with the line; the answer does not matter.
void send_locate(std::uint16_t port, std::string_view token, std::uint32_t line, std::chrono::milliseconds timeout);

}  // namespace quelto
