#pragma once
// Saves of the user's documents that are under way. The process never ends halfway through one: the
// exit waits for them, since the page that asked was told its text is being written.
namespace quelto {

// Marks a save under way for as long as it lives.
class DocumentWrite {
 public:
  DocumentWrite();
  ~DocumentWrite();
  DocumentWrite(const DocumentWrite&) = delete;
  DocumentWrite& operator=(const DocumentWrite&) = delete;
};

// Returns once no save is under way.
void wait_for_document_writes();

}  // namespace quelto
