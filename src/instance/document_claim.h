#pragma once
// One document is opened by one process: a process marks each document it opens with a named mutex
// that it holds until it ends.
#include <cstdint>
#include <filesystem>
#include <string>

namespace quelto {

// The lower-cased text of a path, the form every comparison between instances uses.
std::string lowercase_path_text(const std::filesystem::path& path);

// "Local\quelto-file-" and the hash of the lower-cased path text in lowercase hexadecimal.
std::string file_mutex_name(const std::filesystem::path& path);

// True when this call took the document's mutex, or the mutex could not be made at all (the
// document then counts as free); false when it already existed.
bool acquire_file_mutex(const std::filesystem::path& path);

// True when this process holds the document already or takes it now; false when another holds it.
// Thread-safe: two claims of one document in this process never both create the mutex.
bool claim_document(const std::filesystem::path& path);

// Marks a document as held by this process once its mutex is taken (the start-up hand-off takes it).
void remember_claimed_document(const std::filesystem::path& path);

}  // namespace quelto
