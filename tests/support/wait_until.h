#pragma once
// Waiting for what another thread or process does. A loaded machine may take seconds for what takes
// milliseconds on a quiet one: the deadline is there to end a hang, not to judge speed.
#include <chrono>
#include <thread>

namespace quelto::testing {

// Whether `done()` held before the deadline.
template <class Condition>
bool wait_until(Condition done, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace quelto::testing
