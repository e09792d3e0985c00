/*
 * Runs the feedback routes against a local service that verifies signatures, and tests the cache
 * of replies shown to the user as notices. A Device ties together the service, an in-memory state
 * and a temporary directory; its parameters lead the routes to both. Route tests compare the
 * answer with what the service accepted or refused. Notice tests fill the cache directly or by a
 * refresh, then look at the state after acknowledging, merging or trimming. The refresh timer
 * belongs to the process rather than to a Device, so tests share it.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "bastle/feedback/feedback_notices.h"
#include "bastle/feedback/feedback_routes.h"
#include "support/bastle_params.h"
#include "support/feedback_service.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

using nlohmann::json;

// The parameters point at the service and the directory held here, so a Device has to outlive any
// work started with them.
struct Device {
  testing::FeedbackService service{testing::kTestSigningKey};
  std::shared_ptr<testing::MemoryState> memory = std::make_shared<testing::MemoryState>();
  testing::TempDir dir;
  // Each call builds fresh parameters over the same shared memory. A test can spoil one copy and
  // ask for another, and still sees the state both wrote.
  bastle::BastleParams params() {
    auto made = testing::test_params("http://unused", dir.path(), memory);
    made.feedback_base = service.base();
    return made;
  }
};

TEST(FeedbackRoutes, SignedSubmissionWithAnAttachmentPassesThrough) {
  Device device;
  // Kind, content and type are given untidy on purpose; the service must receive them trimmed,
  // with kind and type in lower case.
  const json reply = bastle::feedback_submit(
      device.params(), {.kind = " Bug ", .content = " it crashes ", .contact = "",
                        .attachments = {{.name = "log.txt", .mime = "Text/Plain", .data = "data:text/plain;base64,aGk="}}});
  EXPECT_EQ(reply, json({{"success", true}, {"id", "t-1"}}));
  const auto sent = device.service.accepted("/submit");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["kind"], "bug");
  EXPECT_EQ(sent[0]["content"], "it crashes");
  // An empty contact travels as null, not as an empty string.
  EXPECT_TRUE(sent[0]["contact"].is_null());
  EXPECT_EQ(sent[0]["client_open_count"], 7);
  EXPECT_EQ(sent[0]["attachments"][0], json({{"data", "data:text/plain;base64,aGk="}, {"mime", "text/plain"}, {"name", "log.txt"}}));
}

TEST(FeedbackRoutes, WrongKeyIsRefusedByTheServiceAndItsAnswerPassedOn) {
  Device device;
  auto params = device.params();
  // As long as a SHA-256 digest in hex, but not the key the service was started with, so only the
  // signature is wrong.
  params.signing_key = std::string(64, 'f');
  const json reply = bastle::feedback_reply(params, {.thread_id = "t-1", .content = "thanks"});
  EXPECT_EQ(reply, json({{"success", false}, {"error", "bad signature"}}));
  EXPECT_EQ(device.service.refused(), 1);
}

TEST(FeedbackRoutes, ChecksMissingIdentityAndOffline) {
  Device device;
  auto params = device.params();
  EXPECT_EQ(bastle::feedback_submit(params, {.kind = "idea", .content = "12345"}),
            json({{"error", "反馈类型不合法"}, {"success", false}}));
  // With both identities empty, the routes must stop before sending; the empty list of accepted
  // messages below confirms it for the list route.
  params.legacy_id_fn = params.hw_id_fn = [] { return std::string(); };
  EXPECT_EQ(bastle::feedback_list(params), json({{"error", "设备标识缺失"}, {"success", false}}));
  EXPECT_EQ(bastle::feedback_submit(params, {.kind = "bug", .content = "12345"}),
            json({{"error", "设备标识缺失"}, {"success", false}}));
  EXPECT_TRUE(device.service.accepted("/messages").empty());
  // Starts from new parameters because the identity functions in the first copy now return
  // nothing.
  auto offline = device.params();
  // Nothing is expected to listen on port 1, so the connection fails and the route has to answer
  // by itself.
  offline.feedback_base = "http://127.0.0.1:1/feedback/device";
  EXPECT_EQ(bastle::feedback_list(offline), json({{"error", "offline"}, {"success", false}}));
}

TEST(FeedbackNotices, RefreshStartsWhenMoreThan179SecondsPassed) {
  // Succeeds only if no later time was claimed before in this process. A claim made with the real
  // clock would make 1000 look like a clock that went back.
  EXPECT_TRUE(bastle::claim_feedback_refresh(1000));
  EXPECT_FALSE(bastle::claim_feedback_refresh(1010));
  EXPECT_FALSE(bastle::claim_feedback_refresh(1179));
  // 180 seconds after the claim at 1000. The refused tries did not move that start: counted from
  // 1010, only 170 seconds would have passed.
  EXPECT_TRUE(bastle::claim_feedback_refresh(1180));
  EXPECT_FALSE(bastle::claim_feedback_refresh(500));  // a clock that went back waits again
}

// Takes the extra fields by value and sets the id last, so an id among them would be overwritten.
json reply(std::string id, json extra = json::object()) {
  extra["id"] = std::move(id);
  return extra;
}

TEST(FeedbackNotices, VisibilityFollowsReadSeenAndShowLimits) {
  // A reply shows while its count is below its limit, and the limit is 1 when none is given:
  // "three" has 2 of 3 and shows, "full" has 3 of 3 and does not. A limit of 1.5 is not used as it
  // stands, since 1 < 1.5 would show "once" again. An id that is empty or not a string hides the
  // reply.
  const bastle::ShowCounts counts = {{"three", 2}, {"many", 9}, {"once", 1}, {"full", 3}};
  struct Case {
    json reply;
    bool visible;
  } cases[] = {
      {reply("three", {{"show_count", 3}}), true},  {reply("full", {{"show_count", 3}}), false},
      {reply("many", {{"show_count", 25}}), true},  {reply("once"), false},
      {reply("fresh"), true},                        {reply("fresh", {{"read", true}}), false},
      {reply("seen"), false},                        {reply(""), false},
      {reply("once", {{"show_count", 1.5}}), false}, {reply("once", {{"show_count", -2}}), false},
      {json({{"id", 5}}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(bastle::reply_is_visible(c.reply, {"seen"}, counts), c.visible) << c.reply;
}

TEST(FeedbackNotices, RefreshMergesAndAcknowledgementTrims) {
  Device device;
  const auto params = device.params();
  // Three shapes at once: a thread already cached, one without replies, and one that has no id.
  device.service.set_threads(json::array({{{"id", "a"}, {"replies", json::array({reply("r1"), reply("r2")})}},
                                          {{"id", "b"}, {"replies", json::array()}},
                                          {{"replies", json::array({reply("r3")})}}}));
  device.memory->state.feedback_pending_threads = {{{"id", "a"}, {"replies", json::array({reply("old")})}},
                                                   {{"id", ""}, {"replies", json::array({reply("r0")})}}};
  bastle::refresh_feedback_threads(params);
  const auto cached = device.memory->snapshot().feedback_pending_threads;
  // Two, not three: thread "b" brought no replies and is not cached.
  ASSERT_EQ(cached.size(), 2u);
  EXPECT_EQ(cached[0]["replies"].size(), 2u);          // replaced in place
  EXPECT_EQ(cached[1]["replies"][0]["id"], "r3");      // no id replaces the thread with an empty id

  bastle::claim_feedback_refresh(bastle::unix_now_secs());  // no background refresh races the checks below
  const json notices = bastle::feedback_notifications(params);
  EXPECT_EQ(notices["threads"].size(), 2u);

  // Padded and empty ids: the trimmed one is acknowledged and receipted alone.
  EXPECT_EQ(bastle::feedback_ack(params, {.reply_ids = {"  r1  ", ""}, .shown_ids = {" r2 "}}), json({{"success", true}}));
  // The receipt may arrive after feedback_ack has returned, so the test waits for it before
  // counting.
  testing::wait_until([&] { return !device.service.accepted("/read").empty(); });
  ASSERT_EQ(device.service.accepted("/read").size(), 1u);
  EXPECT_EQ(device.service.accepted("/read")[0]["reply_ids"], json({"r1"}));
  // r2 was shown once with a limit of 1: thread "a" has nothing left and leaves with its counts.
  const bastle::BastleState state = device.memory->snapshot();
  ASSERT_EQ(state.feedback_pending_threads.size(), 1u);
  EXPECT_EQ(state.feedback_pending_threads[0]["replies"][0]["id"], "r3");
  EXPECT_TRUE(state.feedback_reply_show_counts.empty());

  std::vector<std::string> many;
  // Only the last 200 ids are kept. Of these 205, the first five go, id0 to id4, along with
  // anything acknowledged earlier, which leaves id5 in front.
  for (int i = 0; i < 205; ++i) many.push_back("id" + std::to_string(i));
  bastle::feedback_ack(params, {.reply_ids = many});
  const auto seen = device.memory->snapshot().feedback_seen_reply_ids;
  ASSERT_EQ(seen.size(), 200u);
  EXPECT_EQ(seen.front(), "id5");
  EXPECT_EQ(seen.back(), "id204");
}

TEST(FeedbackNotices, TheCacheStaysSmallWhateverTheServiceSends) {
  bastle::BastleState state;
  const std::string huge(4 << 20, 'x');  // a 4 MiB reply
  std::string accented;
  // Each character is two bytes, 10000 bytes in total, so a limit in characters and one in bytes
  // give different results.
  for (int i = 0; i < 5000; ++i) accented += "\xC3\xA9";
  // The ids differ between rounds, so no thread replaces another: 45 threads with 30 replies each
  // compete for the space.
  for (int round = 0; round < 3; ++round) {
    std::vector<json> threads;
    for (int t = 0; t < 15; ++t) {
      json replies = json::array();
      for (int r = 0; r < 30; ++r) replies.push_back(reply(fmt::format("{}-{}-{}", round, t, r), {{"content", "short"}}));
      // Index 25 lies within the newest 20 of 30 replies, indexes 10 to 29, so the limit on their
      // number alone would not remove the huge text.
      replies[25]["content"] = huge;
      replies.back()["content"] = accented;
      threads.push_back({{"id", fmt::format("{}-{}", round, t)}, {"replies", std::move(replies)}});
    }
    bastle::merge_feedback_threads(state, threads);
  }
  const auto& cached = state.feedback_pending_threads;
  std::size_t bytes = 0;
  for (const json& thread : cached) {
    // dump() throws on invalid UTF-8, so this also fails if a text was cut in the middle of a
    // character.
    bytes += thread.dump().size();
    EXPECT_LE(thread["replies"].size(), 20u);
  }
  EXPECT_LE(bytes, 256u * 1024);
  // The newest thread stays, its newest reply whole to its first 4000 characters.
  ASSERT_FALSE(cached.empty());
  EXPECT_EQ(cached.back()["id"], "2-14");
  const json& newest = cached.back()["replies"].back();
  EXPECT_EQ(newest["id"], "2-14-29");
  // 4000 characters of two bytes each are 8000 bytes.
  EXPECT_EQ(newest["content"], accented.substr(0, 8000));
  EXPECT_EQ(bastle::visible_threads(state).back()["replies"].back()["id"], "2-14-29");
}

TEST(FeedbackNotices, RefreshWithoutRepliesLeavesTheCache) {
  Device device;
  device.service.set_threads(json::array({{{"id", "a"}, {"replies", json::array()}}}));
  device.memory->state.feedback_pending_threads = {{{"id", "a"}, {"replies", json::array({reply("r")})}}};
  bastle::refresh_feedback_threads(device.params());
  // The state is not written at all, so the cached reply survives although the service now lists
  // none for the thread.
  EXPECT_EQ(device.memory->updates, 0);
}

}  // namespace
}  // namespace quelto
