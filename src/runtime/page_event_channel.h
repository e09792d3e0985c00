#pragma once
// The per-tab broadcast channel of page events: a ring of 16 texts that every subscribed receiver
// reads at its own pace by sequence number. A receiver that falls more than 16 messages behind has
// lost messages and learns so once ("lagged"); senders never wait. The channel closes when its sender,
// owned by the tab, goes away.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace quelto {

namespace page_channel {
struct Empty {};
struct Lagged {};
struct Closed {};
using Received = std::variant<std::string, Empty, Lagged, Closed>;
struct Core;
}  // namespace page_channel

class PageEventReceiver {
 public:
  PageEventReceiver(PageEventReceiver&&) = delete;
  PageEventReceiver& operator=(PageEventReceiver&&) = delete;
  ~PageEventReceiver();

  // The next message, or why there is none.
  page_channel::Received try_recv();

  // Calls `wake` once, from the sending thread or at once, when try_recv has something to report
  // (a message, the lag or the close). A later call replaces a pending one.
  void notify_when_ready(std::function<void()> wake);

 private:
  friend class PageEventSender;
  PageEventReceiver(std::shared_ptr<page_channel::Core> core, std::uint64_t next, std::uint64_t id);

  std::shared_ptr<page_channel::Core> core_;
  std::uint64_t next_;
  std::uint64_t id_;
};

class PageEventSender {
 public:
  static constexpr std::size_t kCapacity = 16;

  PageEventSender();
  PageEventSender(const PageEventSender&) = delete;
  PageEventSender& operator=(const PageEventSender&) = delete;
  ~PageEventSender();

  // Delivers the text to every receiver subscribed now. False when there is none (the text is dropped).
  bool send(std::string text);

  // A new receiver that sees only messages sent from now on.
  std::unique_ptr<PageEventReceiver> subscribe();

  std::size_t receiver_count() const;

 private:
  std::shared_ptr<page_channel::Core> core_;
};

}  // namespace quelto
