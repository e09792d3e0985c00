/*
 * Broadcasts texts from one sender to many receivers through a shared Core guarded by one mutex.
 * send writes into the ring and advances the sequence number; each receiver compares its own next_
 * with it to find a message, a lag or nothing new. Wake callbacks are taken out under the lock but
 * called after it is released, so they may call back into the channel. Receivers share ownership
 * of the Core and can drain it after the sender is gone.
 */
#include "runtime/page_event_channel.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quelto {

namespace page_channel {

struct Core {
  std::mutex mutex;
  std::array<std::string, PageEventSender::kCapacity> ring;
  std::uint64_t sent = 0;  // sequence number of the next message
  std::size_t receivers = 0;
  std::uint64_t next_receiver_id = 0;
  bool closed = false;
  std::unordered_map<std::uint64_t, std::function<void()>> waiters;

  // The caller holds the mutex. Emptying the map makes each wake fire once; a receiver must
  // register again for the next one.
  std::vector<std::function<void()>> take_waiters() {
    std::vector<std::function<void()>> taken;
    taken.reserve(waiters.size());
    for (auto& [id, wake] : waiters) taken.push_back(std::move(wake));
    waiters.clear();
    return taken;
  }
};

}  // namespace page_channel

namespace {

void wake_all(std::vector<std::function<void()>> waiters) {
  for (auto& wake : waiters) wake();
}

}  // namespace

PageEventReceiver::PageEventReceiver(std::shared_ptr<page_channel::Core> core, std::uint64_t next,
                                     std::uint64_t id)
    : core_(std::move(core)), next_(next), id_(id) {}

PageEventReceiver::~PageEventReceiver() {
  std::function<void()> dropped;  // destroyed outside the lock
  std::lock_guard lock(core_->mutex);
  --core_->receivers;
  if (auto it = core_->waiters.find(id_); it != core_->waiters.end()) {
    dropped = std::move(it->second);
    core_->waiters.erase(it);
  }
}

page_channel::Received PageEventReceiver::try_recv() {
  std::lock_guard lock(core_->mutex);
  if (next_ < core_->sent) {
    if (core_->sent - next_ > PageEventSender::kCapacity) {
      // With next_ at 2 and sent at 20, messages 4 to 19 remain, so next_ becomes 4 and the
      // following call reads slot 4.
      next_ = core_->sent - PageEventSender::kCapacity;
      return page_channel::Lagged{};
    }
    return core_->ring[next_++ % PageEventSender::kCapacity];
  }
  // Checked after the messages, so those sent before the close are still delivered.
  if (core_->closed) return page_channel::Closed{};
  return page_channel::Empty{};
}

void PageEventReceiver::notify_when_ready(std::function<void()> wake) {
  std::unique_lock lock(core_->mutex);
  if (next_ < core_->sent || core_->closed) {
    lock.unlock();
    wake();
    return;
  }
  core_->waiters[id_] = std::move(wake);
}

PageEventSender::PageEventSender() : core_(std::make_shared<page_channel::Core>()) {}

PageEventSender::~PageEventSender() {
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard lock(core_->mutex);
    core_->closed = true;
    waiters = core_->take_waiters();
  }
  wake_all(std::move(waiters));
}

bool PageEventSender::send(std::string text) {
  std::vector<std::function<void()>> waiters;
  {
    std::lock_guard lock(core_->mutex);
    // The sequence number stays unchanged here, so a later subscriber cannot see the dropped text.
    if (core_->receivers == 0) return false;
    core_->ring[core_->sent % kCapacity] = std::move(text);
    ++core_->sent;
    waiters = core_->take_waiters();
  }
  wake_all(std::move(waiters));
  return true;
}

std::unique_ptr<PageEventReceiver> PageEventSender::subscribe() {
  std::lock_guard lock(core_->mutex);
  ++core_->receivers;
  // Calls new directly because the constructor is private to the friend class, out of reach of
  // make_unique.
  return std::unique_ptr<PageEventReceiver>(
      new PageEventReceiver(core_, core_->sent, core_->next_receiver_id++));
}

std::size_t PageEventSender::receiver_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->receivers;
}

}  // namespace quelto
