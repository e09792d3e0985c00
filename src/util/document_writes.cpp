/*
 * Counts the saves under way in one process-wide record, which each DocumentWrite raises and
 * lowers under its mutex and the waiter watches.
 */
#include "util/document_writes.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quelto {
namespace {

struct Writes {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t under_way = 0;
};

Writes& writes() {
  static Writes all;
  return all;
}

}  // namespace

DocumentWrite::DocumentWrite() {
  std::lock_guard lock(writes().mutex);
  ++writes().under_way;
}

DocumentWrite::~DocumentWrite() {
  Writes& all = writes();
  std::lock_guard lock(all.mutex);
  if (--all.under_way == 0) all.ended.notify_all();
}

void wait_for_document_writes() {
  Writes& all = writes();
  std::unique_lock lock(all.mutex);
  // The condition is checked before sleeping, so with no save under way this returns at once.
  all.ended.wait(lock, [&] { return all.under_way == 0; });
}

}  // namespace quelto
