#pragma once
// State files are replaced whole: the new text goes into a temporary file beside the target, is
// flushed to disk, and is renamed over the target, so a reader or a crash never sees half a file.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// Numbers the temporary files of one kind of state file for the life of the process; one instance
// per kind, so two writes in this process never share a temporary name.
class TempFileCounter {
 public:
  std::uint64_t take() { return next_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> next_{0};
};

// What a write does with a target that is a symbolic link.
enum class TargetLink {
  follow,   // the file it names is replaced and the link kept: a state file the user keeps elsewhere
  replace,  // the link itself is replaced and what it names is never touched: the program's own copies
};

// Creates the target's folder (a failure there shows in the write), writes `contents` to a new file
// target + ".tmp." + pid + "." + counter (whatever was planted under that name is taken away, never
// written through), fsyncs it and renames it over the target, or over the file a linked target names.
// On failure the temporary file is deleted, the target is left as it was, and the operating system's
// message is returned. `mode` is the permission of a newly created file, before the umask.
[[nodiscard]] std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                                     std::string_view contents,
                                                                     TempFileCounter& counter, unsigned mode = 0666,
                                                                     TargetLink link = TargetLink::follow);

// The error of a replacement refused because the user may not write the document.
inline constexpr std::string_view kReadOnlyDocument = "文件只读";

// A document the user keeps, replaced as above: the replacement takes the permission bits of the file
// it replaces (a new file gets 0666 before the umask), so saving never changes who may read it. A
// document the user may not write (its mode grants writing to no one, or the access check refuses
// this process: the bits that apply to it, a read-only file system, an immutable file) is refused
// with kReadOnlyDocument, as the rename alone would need only the folder's permission. The
// document's first save in the run first deletes the temporary files of the document that earlier
// writers killed before their rename left behind.
[[nodiscard]] std::expected<void, std::string> replace_document(const std::filesystem::path& target,
                                                                std::string_view contents, TempFileCounter& counter);

// Deletes the temporary files in `folder` that writers killed before their rename left behind: those
// whose process id names no running process. Errors are ignored; files of live processes stay.
void remove_stale_temp_files(const std::filesystem::path& folder);

// A state file that exists but does not parse is kept before it is first replaced: its content goes
// to NAME.corrupt-<unix time> beside it (a link found under that name is replaced, not followed). The operating system's message on failure, in which case the
// caller must not replace the file.
[[nodiscard]] std::expected<void, std::string> keep_corrupt_copy(const std::filesystem::path& state_file,
                                                                 std::string_view content);

}  // namespace quelto
