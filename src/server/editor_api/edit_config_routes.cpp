// GET and POST /_edit/config: the snippet map of the editors, kept in config.json.
#include <nlohmann/json.hpp>

#include "config/config_file.h"
#include "config/config_transaction.h"
#include "server/bodies/edit_bodies.h"
#include "server/editor_api/edit_reply.h"
#include "server/editor_api/editor_handlers.h"
#include "server/settings/settings_reply.h"
#include "server/typed_handler.h"

namespace quelto {

Handler edit_config_get_handler() {
  return [](Request&&, Reply reply) {
    // Starts as an object so that an empty map is answered as {} and not as null.
    nlohmann::json snippets = nlohmann::json::object();
    for (const auto& [word, text] : load_config().editor_mode.snippets) snippets[word] = text;
    reply(json_answer(200, {{"snippets", std::move(snippets)}}));
  };
}

Handler edit_config_save_handler() {
  return with_body<EditorConfigRequest>([](Request&&, EditorConfigRequest body, Reply reply) {
    // The sent map replaces the stored one as a whole, so a word missing from the body is removed.
    // The callback moves the map out of `body`, which makes it good for a single run; a second one
    // would store what the move left behind.
    auto saved = update_config([&body](AppConfig& config) { config.editor_mode.snippets = std::move(body.snippets); });
    if (!saved) {
      reply(edit_failure(500, "保存配置失败: " + saved.error()));
      return;
    }
    reply(Response::json(200, R"({"ok":true})"));
  });
}

}  // namespace quelto
