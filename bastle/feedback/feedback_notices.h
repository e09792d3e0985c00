#pragma once
// The notice cache in the persisted state: threads with replies, the acknowledged reply ids and how
// often each reply was shown, and which replies are still notices.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bastle/lib/state.h"

namespace bastle {

using ShowCounts = std::map<std::string, std::uint32_t>;

// The seen list keeps the most recent acknowledgements only.
inline constexpr std::size_t kMaxSeenReplyIds = 200;

bool reply_is_visible(const nlohmann::json& reply, const std::vector<std::string>& seen, const ShowCounts& counts);
bool thread_has_visible_reply(const nlohmann::json& thread, const std::vector<std::string>& seen,
                              const ShowCounts& counts);
// Each cached thread with a visible reply, its `replies` cut to the visible ones.
std::vector<nlohmann::json> visible_threads(const BastleState& state);
// The threads of a "/messages" answer that have at least one reply.
std::vector<nlohmann::json> threads_with_replies(const nlohmann::json& answer);

// Replaces or appends each thread; the cache is then bounded (texts cut, the newest replies of a
// thread and the threads that arrived last kept, all of them within a byte budget).
void merge_feedback_threads(BastleState& state, const std::vector<nlohmann::json>& threads);
void merge_seen_reply_ids(BastleState& state, const std::vector<std::string>& acknowledged,
                          const std::vector<std::string>& shown);

}  // namespace bastle
