#pragma once
// The first step of a start: a running instance may take the request instead, and this process then
// ends without a window.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "config/resolved_document.h"

namespace quelto {

struct HandoffSetup {
  std::filesystem::path live_folder;  // where the instance records are
  std::optional<pid_t> passed_over;   // a start still under way, which cannot take a hand-off yet
};

// A start without a document: true when a running instance with tabs and a window was brought to the
// front (the start ends).
bool handoff_without_document(const HandoffSetup& setup);

// A start with a document: true when a running instance took the document or shows it (the start
// ends); else this process holds the document from here on.
bool handoff_for_document(const HandoffSetup& setup, const ResolvedDocument& document, bool new_window,
                          std::optional<std::uint32_t> locate);

// Brings forward the window of the instance that shows the document; false when none does.
bool focus_instance_window(const std::filesystem::path& live_folder, const std::filesystem::path& path);

// A document another process holds: brings forward the first instance whose record lists it, else
// the one that shows it.
void bring_holder_forward(const std::filesystem::path& live_folder, const std::filesystem::path& path);

}  // namespace quelto
