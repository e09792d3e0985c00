#include "instance/startup_handoff.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "instance/document_claim.h"
#include "instance/instance_probe.h"
#include "instance/instance_record.h"
#include "platform/process.h"
#include "platform/window/window_front.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kBlankStartTimeout{400};
constexpr milliseconds kDocumentTimeout{800};
// A running instance on a machine under heavy load may answer later than that. One that did not
// answer in time (and is not stopped) is given this long once more, and so is each hand-off request:
// given up on, it would leave this start to open a second window for the document.
constexpr milliseconds kBusyTimeout{5000};

bool holds(const InstanceEntry& entry, const std::string& key) {
  if (entry.probed_files) return std::ranges::find(*entry.probed_files, key) != entry.probed_files->end();
  return entry.md_file == key || std::ranges::find(entry.files, key) != entry.files.end();
}

// The other instances that may take a hand-off: all but a start passed over while under way.
std::vector<InstanceEntry> takers(const HandoffSetup& setup) {
  std::vector<InstanceEntry> entries = list_instances(setup.live_folder, ::getpid());
  std::erase_if(entries, [&](const InstanceEntry& entry) { return setup.passed_over == entry.pid; });
  return entries;
}

// The instances that answered, most recently active first.
std::vector<InstanceEntry> probed_instances(const HandoffSetup& setup) {
  std::vector<InstanceEntry> kept;
  for (InstanceEntry& entry : takers(setup)) {
    ProbeOutcome outcome = probe_instance(entry, setup.live_folder, kDocumentTimeout);
    if (outcome == ProbeOutcome::unreachable && !platform::pid_stopped(entry.pid))
      outcome = probe_instance(entry, setup.live_folder, kBusyTimeout);
    if (outcome == ProbeOutcome::answered || outcome == ProbeOutcome::error_status) kept.push_back(std::move(entry));
  }
  std::ranges::stable_sort(kept, std::ranges::greater{}, &InstanceEntry::last_active);
  return kept;
}

bool hand_to_holder(const InstanceEntry& holder, const fs::path& path, std::optional<std::uint32_t> locate) {
  const bool handed = handoff_to_instance(holder.port, holder.token, "activate", path, locate, kBusyTimeout) ||
                      handoff_to_instance(holder.port, holder.token, "open", path, locate, kBusyTimeout);
  if (handed) platform::bring_window_to_front(holder.hwnd);
  return handed;
}

}  // namespace

bool focus_instance_window(const fs::path& live_folder, const fs::path& path) {
  // No desktop-wide list of window titles here: the window showing the document is the one whose
  // instance record names it as its current document.
  const std::string key = lowercase_path_text(path);
  for (const InstanceEntry& entry : list_instances(live_folder, ::getpid())) {
    if (entry.hwnd == 0 || entry.md_file != key) continue;
    platform::bring_window_to_front(entry.hwnd);
    return true;
  }
  return false;
}

void bring_holder_forward(const fs::path& live_folder, const fs::path& path) {
  const std::string key = lowercase_path_text(path);
  for (const InstanceEntry& entry : list_instances(live_folder, ::getpid())) {
    if (entry.hwnd == 0 || (entry.md_file != key && std::ranges::find(entry.files, key) == entry.files.end()))
      continue;
    platform::bring_window_to_front(entry.hwnd);
    return;
  }
  (void)focus_instance_window(live_folder, path);
}

bool handoff_without_document(const HandoffSetup& setup) {
  std::optional<InstanceEntry> chosen;
  for (InstanceEntry& entry : takers(setup)) {
    if (probe_instance(entry, setup.live_folder, kBlankStartTimeout) != ProbeOutcome::answered) continue;
    if (!entry.tabs_enabled || entry.hwnd == 0) continue;
    if (!chosen || entry.last_active > chosen->last_active) chosen = std::move(entry);
  }
  if (!chosen) return false;
  platform::bring_window_to_front(chosen->hwnd);
  return true;
}

bool handoff_for_document(const HandoffSetup& setup, const ResolvedDocument& document, bool new_window,
                          std::optional<std::uint32_t> locate) {
  const fs::path& resolved = document.path;
  const std::string key = lowercase_path_text(resolved);
  if (!document.folder) {
    const std::vector<InstanceEntry> instances = probed_instances(setup);
    for (const InstanceEntry& entry : instances) {
      if (!holds(entry, key)) continue;
      if (entry.probed_files && entry.tabs_enabled) {
        if (hand_to_holder(entry, resolved, locate)) return true;
        continue;
      }
      if (entry.hwnd != 0) {
        platform::bring_window_to_front(entry.hwnd);
      } else {
        (void)focus_instance_window(setup.live_folder, resolved);
      }
      if (locate) send_locate(entry.port, entry.token, *locate, kDocumentTimeout);
      return true;
    }
    if (!new_window) {
      const auto open_one = std::ranges::find_if(
          instances, [](const InstanceEntry& entry) { return entry.probed_files && entry.tabs_enabled; });
      if (open_one != instances.end() &&
          handoff_to_instance(open_one->port, open_one->token, "open", resolved, locate, kBusyTimeout)) {
        platform::bring_window_to_front(open_one->hwnd);
        return true;
      }
    }
  }
  if (!acquire_file_mutex(resolved)) {
    // Another process took the document once; when no window of it shows the document any more
    // (it moved on to another one), the document opens here rather than nowhere.
    if (focus_instance_window(setup.live_folder, resolved)) return true;
    return false;
  }
  remember_claimed_document(resolved);
  return false;
}

}  // namespace quelto
