/*
 * Decides whether this process may open a document, using a named mutex that other instances can
 * see and a list of the documents this process already holds. The list is asked first, because the
 * mutex alone cannot tell this process's own claim from another's. Both work on the lower-cased
 * path text, so spellings that differ only in case count as one document.
 */
#include "instance/document_claim.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/named_mutex.h"
#include "server/siphash.h"
#include "strings/unicode_case.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

struct ClaimedDocuments {
  std::mutex mutex;
  std::vector<std::string> keys;  // grows only: a mutex once taken is held until the process ends
};

ClaimedDocuments& claimed_documents() {
  static ClaimedDocuments claimed;
  return claimed;
}

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::ranges::find(keys, key) != keys.end();
}

}  // namespace

std::string lowercase_path_text(const std::filesystem::path& path) {
  return unicode_lower(path_text(path));
}

std::string file_mutex_name(const std::filesystem::path& path) {
  // The text's bytes and a closing 0xFF byte, so that no text hashes like another one's prefix.
  std::string bytes = lowercase_path_text(path);
  bytes.push_back('\xff');
  // Each instance must arrive at the same name for a path, so the hash keys are fixed; a change to
  // them or to the format would hide documents held by instances still using the old one.
  return fmt::format("Local\\quelto-file-{:x}", siphash13(0, 0, bytes));
}

bool acquire_file_mutex(const std::filesystem::path& path) {
  const auto created = platform::create_named_mutex(file_mutex_name(path));
  return !created || *created == platform::MutexCreation::created;
}

bool claim_document(const std::filesystem::path& path) {
  ClaimedDocuments& claimed = claimed_documents();
  const std::string key = lowercase_path_text(path);
  // Held across the check, the mutex creation and the insertion. Otherwise a second thread could
  // find the mutex just made by the first and report the document as held elsewhere.
  std::lock_guard lock(claimed.mutex);
  if (contains(claimed.keys, key)) return true;
  if (!acquire_file_mutex(path)) return false;
  claimed.keys.push_back(key);
  return true;
}

void remember_claimed_document(const std::filesystem::path& path) {
  ClaimedDocuments& claimed = claimed_documents();
  const std::string key = lowercase_path_text(path);
  std::lock_guard lock(claimed.mutex);
  // Unlike claim_document, this does not touch the named mutex, so the caller must already have
  // taken it.
  if (!contains(claimed.keys, key)) claimed.keys.push_back(key);
}

}  // namespace quelto
