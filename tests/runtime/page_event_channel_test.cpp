/*
 * Checks how messages fan out from one sender to its subscribed receivers, each of which reads at
 * its own pace. A send reports whether anyone was listening, and a receiver sees only what is sent
 * after it subscribed. Reads are polled, with a callback to tell when polling is worthwhile, and
 * end in a lag or a close once messages are lost or the sender is gone.
 */
#include "runtime/page_event_channel.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quelto {
namespace {

std::string received_text(PageEventReceiver& receiver) {
  auto received = receiver.try_recv();
  auto* text = std::get_if<std::string>(&received);
  return text ? *text : "<none>";
}

TEST(PageEventChannel, EveryReceiverSubscribedAtSendGetsEveryMessageInOrder) {
  PageEventSender sender;
  EXPECT_FALSE(sender.send("before anyone listens"));
  auto page = sender.subscribe();
  auto frame = sender.subscribe();
  EXPECT_TRUE(sender.send("reload"));
  EXPECT_TRUE(sender.send("custom-css"));
  auto late = sender.subscribe();
  EXPECT_EQ(received_text(*page), "reload");
  EXPECT_EQ(received_text(*page), "custom-css");
  EXPECT_EQ(received_text(*frame), "reload");
  EXPECT_EQ(received_text(*frame), "custom-css");
  EXPECT_TRUE(std::holds_alternative<page_channel::Empty>(late->try_recv()));
}

TEST(PageEventChannel, SixteenUnreadMessagesAreKeptAndTheSeventeenthMakesTheReceiverLag) {
  PageEventSender sender;
  auto keeps_up = sender.subscribe();
  for (int i = 0; i < 16; ++i) sender.send("m" + std::to_string(i));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(received_text(*keeps_up), "m" + std::to_string(i));

  // Subscribed after the first 16, so only n0 to n16 count against it: 17 unread, and the first
  // read reports the lag instead of a text.
  auto slow = sender.subscribe();
  for (int i = 0; i < 17; ++i) sender.send("n" + std::to_string(i));
  EXPECT_TRUE(std::holds_alternative<page_channel::Lagged>(slow->try_recv()));
}

TEST(PageEventChannel, ReceiversDrainThenSeeTheCloseWhenTheSenderGoes) {
  auto sender = std::make_unique<PageEventSender>();
  auto receiver = sender->subscribe();
  std::atomic<int> wakes{0};
  receiver->notify_when_ready([&] { ++wakes; });
  sender->send("reload");
  EXPECT_EQ(wakes, 1);
  receiver->notify_when_ready([&] { ++wakes; });  // a message is waiting: wakes at once
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(received_text(*receiver), "reload");
  // Nothing is unread now, so this one waits for the close; wakes rises by just one, as callbacks
  // that already ran are not run again.
  receiver->notify_when_ready([&] { ++wakes; });
  sender.reset();
  EXPECT_EQ(wakes, 3);
  EXPECT_TRUE(std::holds_alternative<page_channel::Closed>(receiver->try_recv()));
}

TEST(PageEventChannel, ADroppedReceiverNoLongerCountsAsListening) {
  PageEventSender sender;
  auto receiver = sender.subscribe();
  EXPECT_EQ(sender.receiver_count(), 1u);
  receiver.reset();
  EXPECT_EQ(sender.receiver_count(), 0u);
  EXPECT_FALSE(sender.send("reload"));
}

}  // namespace
}  // namespace quelto
