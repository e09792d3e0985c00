/*
 * Answers the request to show a tab's document in the external editor. On the blocking pool,
 * open_source takes the path from the tab, turns the selected text into a line number and starts
 * the editor there. A failed read or start becomes a 500 with a translated message.
 */
#include "server/editor_api/open_source_route.h"

#include <fmt/format.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "editor/open_in_editor.h"
#include "i18n/i18n.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/editor_api/source_line.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"
#include "text/read_text.h"

namespace quelto {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLoggedSelectionBytes = 50;

// The longest start of the text of at most that many bytes that ends on a character boundary.
std::string_view text_start(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte cut off. While it is a UTF-8 continuation byte, the cut lies
  // inside a character and moves back: two three-byte characters with a limit of 4 are cut at 3.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

Response failure(std::string_view key, std::string_view message) {
  // dump() throws on invalid UTF-8, so the message is made valid first.
  const nlohmann::json body{{"error", tr(key, {{"msg", utf8_lossy(message)}})}, {"ok", false}};
  return Response::json(500, body.dump());
}

Response open_source(const AppState& state, const Request& request, const OpenSourceRequest& body) {
  // Copied once, so the search and the editor use the same path even if the tab switches documents
  // meanwhile.
  const fs::path document = tab_from_header(state, request.headers)->md_file->copy();
  const std::string shown = utf8_lossy(document.native());
  std::uint32_t line = 1;
  if (body.text.empty()) {
    fmt::print(stderr, "[编辑] 打开 {}:1 (无选中文字)\n", shown);
  } else {
    auto source = read_text_fallback(document);
    if (!source) return failure("serverMsg.readFileFailed", source.error());
    line = find_source_line(*source, body.text);
    fmt::print(stderr, "[编辑] 打开 {}:{} (搜索: {})\n", shown, line, text_start(body.text, kLoggedSelectionBytes));
  }
  if (auto opened = open_in_editor(document, line); !opened) {
    return failure("serverMsg.openEditorFailed", opened.error());
  }
  return Response::json(200, nlohmann::json{{"line", line}, {"ok", true}}.dump());
}

}  // namespace

void bind_open_source_route(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime) {
  router.bind("POST", "/_open-source",
              on_blocking_pool(runtime, with_body<OpenSourceRequest>([state](Request&& request, OpenSourceRequest body,
                                                                             Reply reply) {
                reply(open_source(*state, request, body));
              })));
}

}  // namespace quelto
