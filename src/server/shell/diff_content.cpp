/*
 * Answers a query for one side of a file comparison by starting a text read job and replying from
 * its callback; a side other than left or right is refused before any file is read.
 */
#include "server/shell/diff_content.h"

#include <nlohmann/json.hpp>

#include "renderer/render_jobs.h"

namespace quelto {

namespace {

Response json_answer(const nlohmann::ordered_json& body) {
  // File text may hold bytes that are not UTF-8; they become U+FFFD here, where the default
  // handler would throw.
  return Response::json(200, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

Handler diff_content_handler(ComparisonFiles files, Runtime& runtime) {
  return [files = std::move(files), &runtime](Request&& request, Reply reply) {
    const auto side = request.query.find("side");
    const bool left = side != request.query.end() && side->second == "left";
    const bool right = side != request.query.end() && side->second == "right";
    if (!left && !right) return reply(json_answer({{"ok", false}, {"error", "side"}}));
    // The reply moves into the callback, since the handler may return before the text arrives.
    read_text_job(runtime, left ? files.left : files.right,
                  [reply = std::move(reply)](std::expected<std::string, std::string> text) {
                    reply(text ? json_answer({{"ok", true}, {"text", *text}})
                               : json_answer({{"ok", false}, {"error", text.error()}}));
                  });
  };
}

}  // namespace quelto
