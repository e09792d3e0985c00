/*
 * Decides which replies are still notices and maintains the cached threads that hold them. A reply
 * counts while it is not acknowledged, not flagged as read and shown fewer times than its limit;
 * listing and pruning both go through that one test. Fetched threads are filtered by
 * threads_with_replies and then merged into the cache, while acknowledgements and showings arrive
 * through merge_seen_reply_ids, which also prunes. The merge functions change the state in place
 * without locking, so the caller must hold it exclusively.
 */
#include "bastle/feedback/feedback_notices.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "strings/unicode_space.h"
#include "strings/utf8.h"

namespace bastle {

namespace {

constexpr std::uint64_t kMaxShowLimit = 10;

// The cache lives in config.json, which every settings request reads: what the service sends is
// kept only in part. Each text is cut, each thread keeps its newest replies, and the threads that
// arrived last are kept while all of them fit the byte budget.
constexpr std::size_t kMaxStoredCharacters = 4000;
constexpr std::size_t kMaxStoredReplies = 20;
constexpr std::size_t kMaxStoredThreads = 20;
constexpr std::size_t kMaxStoredBytes = 256 * 1024;

// Walks nested objects and arrays and shortens each string value; object keys are left alone.
void cut_texts(nlohmann::json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    // The limit counts characters but resize() takes bytes, so the byte length of the
    // 4000-character prefix is used and no character is split.
    text.resize(quelto::first_characters(text, kMaxStoredCharacters).size());
  } else if (value.is_structured()) {
    for (nlohmann::json& item : value) cut_texts(item);
  }
}

// Size as compact JSON. The `replace` handler substitutes invalid UTF-8, where the default handler
// would throw.
std::size_t stored_size(const nlohmann::json& thread) {
  return thread.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
}

// Texts and replies are trimmed before anything is measured, so the byte budget is spent on what
// will really be stored. Of 25 replies the first 5 go, which relies on the newest being last.
void bound_threads(std::vector<nlohmann::json>& threads) {
  for (nlohmann::json& thread : threads) {
    cut_texts(thread);
    const auto replies = thread.find("replies");
    if (replies != thread.end() && replies->is_array() && replies->size() > kMaxStoredReplies)
      replies->erase(replies->begin(), replies->end() - static_cast<std::ptrdiff_t>(kMaxStoredReplies));
  }
  if (threads.size() > kMaxStoredThreads)
    threads.erase(threads.begin(), threads.end() - static_cast<std::ptrdiff_t>(kMaxStoredThreads));
  std::size_t bytes = 0;
  for (const nlohmann::json& thread : threads) bytes += stored_size(thread);
  // Drops from the front: three threads of 100 KiB make 300 KiB, so the first goes and 200 KiB
  // remain. A single thread above the budget is dropped as well, leaving the cache empty.
  while (bytes > kMaxStoredBytes && !threads.empty()) {
    bytes -= stored_size(threads.front());
    threads.erase(threads.begin());
  }
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::ranges::find(list, id) != list.end();
}

// How often a reply may be shown: its whole positive `show_count` up to 10, else once.
std::uint64_t show_limit(const nlohmann::json& reply) {
  const auto it = reply.find("show_count");
  if (it == reply.end() || !it->is_number()) return 1;
  // 0 becomes 1, 7 stays 7 and 12 becomes 10. Parsed JSON integers that are not negative arrive as
  // unsigned and end here.
  if (it->is_number_unsigned()) return std::clamp<std::uint64_t>(it->get<std::uint64_t>(), 1, kMaxShowLimit);
  if (it->is_number_integer()) return it->get<std::int64_t>() > 0 ? std::min<std::uint64_t>(it->get<std::int64_t>(), kMaxShowLimit) : 1;
  // 3.0 gives 3 and 2.5 gives 1. The minimum is taken before the cast, since converting a huge
  // double such as 1e300 to an integer would be undefined.
  const double value = it->get<double>();
  return value > 0 && std::floor(value) == value ? static_cast<std::uint64_t>(std::min(value, 10.0)) : 1;
}

// A missing or non-string id gives the empty key. find() returns end() on a value that is not an
// object, so such entries are handled too.
std::string key_of(const nlohmann::json& thread) {
  const auto it = thread.find("id");
  return it != thread.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool reply_is_visible(const nlohmann::json& reply, const std::vector<std::string>& seen, const ShowCounts& counts) {
  if (!reply.is_object()) return false;
  const auto id = reply.find("id");
  if (id == reply.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return false;
  const std::string& text = id->get_ref<const std::string&>();
  if (contains(seen, text)) return false;
  // Only a boolean true hides the reply; a `read` of any other type is ignored.
  if (const auto read = reply.find("read"); read != reply.end() && read->is_boolean() && read->get<bool>()) return false;
  const auto shown = counts.find(text);
  // A reply never shown counts as 0. With a limit of 3 it is visible at counts 0, 1 and 2, and
  // hidden from 3 on.
  return (shown == counts.end() ? 0 : shown->second) < show_limit(reply);
}

bool thread_has_visible_reply(const nlohmann::json& thread, const std::vector<std::string>& seen,
                              const ShowCounts& counts) {
  if (!thread.is_object()) return false;
  const auto replies = thread.find("replies");
  if (replies == thread.end() || !replies->is_array()) return false;
  return std::ranges::any_of(*replies, [&](const nlohmann::json& reply) { return reply_is_visible(reply, seen, counts); });
}

std::vector<nlohmann::json> visible_threads(const BastleState& state) {
  std::vector<nlohmann::json> visible;
  for (const nlohmann::json& thread : state.feedback_pending_threads) {
    // Also guarantees that `replies` exists and is an array, which at() below depends on.
    if (!thread_has_visible_reply(thread, state.feedback_seen_reply_ids, state.feedback_reply_show_counts)) continue;
    // The cut is made on a copy; the cached thread keeps its hidden replies.
    nlohmann::json copy = thread;
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json& reply : thread.at("replies")) {
      if (reply_is_visible(reply, state.feedback_seen_reply_ids, state.feedback_reply_show_counts)) kept.push_back(reply);
    }
    copy["replies"] = std::move(kept);
    visible.push_back(std::move(copy));
  }
  return visible;
}

std::vector<nlohmann::json> threads_with_replies(const nlohmann::json& answer) {
  std::vector<nlohmann::json> threads;
  if (!answer.is_object()) return threads;
  const auto list = answer.find("feedback_threads");
  if (list == answer.end() || !list->is_array()) return threads;
  for (const nlohmann::json& thread : *list) {
    if (!thread.is_object()) continue;
    const auto replies = thread.find("replies");
    if (replies != thread.end() && replies->is_array() && !replies->empty()) threads.push_back(thread);
  }
  return threads;
}

void merge_feedback_threads(BastleState& state, const std::vector<nlohmann::json>& threads) {
  auto& cached = state.feedback_pending_threads;
  for (const nlohmann::json& thread : threads) {
    const std::string key = key_of(thread);
    // A known thread is replaced where it stands, so an update does not move it away from the
    // front, where bound_threads starts dropping.
    const auto same = std::ranges::find_if(cached, [&](const nlohmann::json& old) { return key_of(old) == key; });
    if (same != cached.end()) {
      *same = thread;
    } else {
      cached.push_back(thread);
    }
  }
  bound_threads(cached);
}

// The order matters: acknowledgements and counts are recorded first, then threads with nothing
// left to show are dropped by those new values, and last the counts are reduced to the replies
// still cached.
void merge_seen_reply_ids(BastleState& state, const std::vector<std::string>& acknowledged,
                          const std::vector<std::string>& shown) {
  auto& seen = state.feedback_seen_reply_ids;
  for (const std::string& id : acknowledged) {
    if (!contains(seen, id)) seen.push_back(id);
  }
  // The oldest acknowledgements are at the front: with 205 ids the first 5 go.
  if (seen.size() > kMaxSeenReplyIds) seen.erase(seen.begin(), seen.end() - kMaxSeenReplyIds);
  auto& counts = state.feedback_reply_show_counts;
  for (const std::string& raw : shown) {
    const std::string id(quelto::trim_unicode(raw));
    // An id listed twice in `shown` counts as two showings.
    if (!id.empty()) ++counts[id];
  }
  // One visible reply keeps the whole thread. The survivors are sure to have a `replies` array,
  // which the loop below reads with at().
  std::erase_if(state.feedback_pending_threads,
                [&](const nlohmann::json& thread) { return !thread_has_visible_reply(thread, seen, counts); });
  bound_threads(state.feedback_pending_threads);  // a cache stored before it was bounded shrinks here
  std::set<std::string> remaining_ids;
  for (const nlohmann::json& thread : state.feedback_pending_threads) {
    for (const nlohmann::json& reply : thread.at("replies")) {
      if (const auto id = reply.find("id"); reply.is_object() && id != reply.end() && id->is_string()) {
        remaining_ids.insert(id->get<std::string>());
      }
    }
  }
  // Without this the map would keep an entry for every reply ever shown.
  std::erase_if(counts, [&](const auto& entry) { return !remaining_ids.contains(entry.first); });
}

}  // namespace bastle
