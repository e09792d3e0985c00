#pragma once
// The Linux side of process.h: real children.
#include "platform/process.h"

namespace quelto::platform::linux_impl {

[[nodiscard]] std::expected<void, std::string> spawn_detached(std::span<const std::string> argv,
                                                              const EnvironmentAdditions& environment,
                                                              std::string_view input);
[[nodiscard]] std::expected<CapturedRun, std::string> run_and_capture(std::span<const std::string> argv,
                                                                      std::chrono::milliseconds timeout,
                                                                      std::string_view input);
// Ends every captured child still running, with its process group.
void end_running_captures();

}  // namespace quelto::platform::linux_impl
