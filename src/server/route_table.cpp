/*
 * Holds the routes of three routers as compile-time tables and hands them out as spans, with one
 * function that tests a request method against a row. A row is filled by position: methods, path,
 * body limit and tab rule, then access, body codec and write flag, which may be left off from the
 * end. A row that needs a codec therefore has to spell out its access first, and one that marks a
 * document write has to give both. The tables share no rows, so a path served by several routers
 * is written out in each and has to be changed in each.
 */
#include "server/route_table.h"

#include "server/bodies/edit_bodies.h"
#include "server/bodies/ext_bodies.h"
#include "server/bodies/settings_bodies.h"
#include "server/bodies/support_bodies.h"
#include "server/bodies/tab_document_bodies.h"
#include "server/record_codec.h"

namespace quelto {

namespace {

using enum Methods;
using enum TabRule;
using enum Access;
using enum Writes;

// Routes 1 to 69 sit under the 8 MiB layer; the later ones keep the default 2 MiB. Four routes set
// their own limit in place of either.
constexpr RouteSpec kMainRoutes[] = {
    {get, "/", kMainTableBodyLimit, none},
    {get, "/_title", kMainTableBodyLimit, required},
    {get, "/_static/logo.png", kMainTableBodyLimit, none, anyone},
    {get, "/_app_icon", kMainTableBodyLimit, none, anyone},
    {get, "/_img", kMainTableBodyLimit, none},
    {get, "/_i18n.js", kMainTableBodyLimit, none, anyone},
    {get, "/_events", kMainTableBodyLimit, none},
    {post, "/_open-source", kMainTableBodyLimit, required, token, record_codec<OpenSourceRequest>()},
    {get_post, "/_editor", kMainTableBodyLimit, required, token, record_codec<EditorSetRequest>()},
    {get, "/_fonts", kMainTableBodyLimit, required},
    {get_post, "/_font_config", kMainTableBodyLimit, required, token, record_codec<FontConfigRequest>()},
    {get_post, "/_linebreak", kMainTableBodyLimit, required, token, record_codec<LinebreakRequest>()},
    {get, "/_preview/html", kMainTableBodyLimit, required},
    {post, "/_reload", kMainTableBodyLimit, required},
    {get_post, "/_custom_css", kMainTableBodyLimit, required},
    {post, "/_custom_css/save", kMainTableBodyLimit, required, token, record_codec<nlohmann::json>()},
    {get, "/_custom_css/template", kMainTableBodyLimit, required},
    {get, "/_mdlink", kMainTableBodyLimit, required},
    {get, "/_linkpreview/web", kMainTableBodyLimit, required},
    {get, "/_linkpreview/file", kMainTableBodyLimit, required},
    {get, "/_filelink", kMainTableBodyLimit, required},
    {post, "/_wikilink", kMainTableBodyLimit, required, token, record_codec<WikilinkCreateRequest>()},
    {post, "/_newmd", kMainTableBodyLimit, required, token, record_codec<NewMdRequest>()},
    {get, "/_mdlink/current", kMainTableBodyLimit, required},
    {get, "/_nav/state", kMainTableBodyLimit, required},
    {get, "/_tabs", kMainTableBodyLimit, none},
    {post, "/_tabs/activate", kMainTableBodyLimit, none, token, record_codec<TabPathBody>()},
    {post, "/_tabs/open", kMainTableBodyLimit, none, token, record_codec<TabPathBody>()},
    {post, "/_locate", kMainTableBodyLimit, none, token, record_codec<LocateLineBody>()},
    {get, "/_tabs/resync", kMainTableBodyLimit, none},
    {get, "/app.css", kMainTableBodyLimit, none, anyone},
    {get, "/welcome.js", kMainTableBodyLimit, none, anyone},
    {get, "/welcome-dialog", kMainTableBodyLimit, none},
    {post, "/_welcome/action", kMainTableBodyLimit, required},
    {get, "/_library", kMainTableBodyLimit, required},
    {get, "/_files", kMainTableBodyLimit, required},
    {get, "/_drives", kMainTableBodyLimit, required},
    {post, "/_fscreate", kMainTableBodyLimit, required, token, record_codec<FsCreateRequest>()},
    {post, "/_favorite", kMainTableBodyLimit, required, token,
     record_codec<FavoriteToggleRequest>(BodyPresence::optional_unless_misshapen)},
    {post, "/_history/remove", kMainTableBodyLimit, required, token, record_codec<HistoryRemoveRequest>()},
    {post, "/_history/clear", kMainTableBodyLimit, required, token, record_codec<HistoryClearDayRequest>()},
    {post, "/_ui/settings", kMainTableBodyLimit, required, token, record_codec<UiSettingsPatch>()},
    {get_post, "/_position", kMainTableBodyLimit, required, token, record_codec<PositionSetRequest>()},
    {post, "/_unbind", kMainTableBodyLimit, required},
    {get, "/_settings/status", kMainTableBodyLimit, required},
    {post, "/_settings/action", kMainTableBodyLimit, required, token, record_codec<SettingsAction>()},
    {post, "/_feedback/submit", kMainTableBodyLimit, required, token, record_codec<FeedbackSubmitReq>()},
    {post, "/_feedback/list", kMainTableBodyLimit, required},
    {post, "/_feedback/reply", kMainTableBodyLimit, required, token, record_codec<FeedbackReplyReq>()},
    {get, "/_feedback/notifications", kMainTableBodyLimit, required},
    {post, "/_feedback/ack", kMainTableBodyLimit, required, token, record_codec<FeedbackAckReq>()},
    {post, "/api/lang", kMainTableBodyLimit, none},
    {post, "/_export_html", kMainTableBodyLimit, required, token, record_codec<ExportPrefs>(BodyPresence::optional)},
    {post, "/_export_csv", kMainTableBodyLimit, required, token, record_codec<ExportCsvRequest>()},
    // The text of an editor whose save failed: as large as a save may be.
    {post, "/_export_md", 128 * kMiB, required, token, record_codec<ExportTextRequest>()},
    {post, "/_export_image", 64 * kMiB, required, token, record_codec<ExportImageRequest>()},
    {get, "/_update/check", kMainTableBodyLimit, required},
    {post, "/_update/download", kMainTableBodyLimit, required, token, record_codec<UpdateDownloadRequest>()},
    {get, "/_update/status", kMainTableBodyLimit, required},
    {get, "/_tools/manifest", kMainTableBodyLimit, required},
    {get, "/_versions/list", kMainTableBodyLimit, required},
    {post, "/_versions/checkpoint", kMainTableBodyLimit, required},
    {post, "/_versions/content", kMainTableBodyLimit, required, token, record_codec<VersionIdRequest>()},
    {post, "/_versions/restore", kMainTableBodyLimit, required, token, record_codec<VersionIdRequest>(), document},
    {post, "/_versions/note", kMainTableBodyLimit, required, token, record_codec<VersionNoteRequest>()},
    {post, "/_versions/hide", kMainTableBodyLimit, required, token, record_codec<VersionHideRequest>()},
    {post, "/_todo/toggle", kMainTableBodyLimit, required, token, record_codec<TodoToggleRequest>(), document},
    {get, "/_editjs/settings.js", kMainTableBodyLimit, none, anyone},
    {get, "/_editjs/highlight.js", kMainTableBodyLimit, none, anyone},
    {post, "/_ext/api", kMainTableBodyLimit, none, token, record_codec<ExtApiBody>()},
    {get, "/_ext/store", kDefaultBodyLimit, none},
    {get, "/_ext/:id/*file", kDefaultBodyLimit, none},
    {get, "/*path", kDefaultBodyLimit, by_path},
    {get, "/_static/mermaid.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_mermaid/status", kDefaultBodyLimit, required},
    {post, "/_mermaid/download", kDefaultBodyLimit, required},
    {get, "/_static/pele.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_pele/status", kDefaultBodyLimit, required},
    {post, "/_pele/download", kDefaultBodyLimit, required},
    {get, "/_static/katex.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex.min.css", kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex/fonts/:font", kDefaultBodyLimit, none, anyone},
    {get, "/_katex/status", kDefaultBodyLimit, required},
    {post, "/_katex/download", kDefaultBodyLimit, required},
    {get, "/_static/markmap/:file", kDefaultBodyLimit, none, anyone},
    {get, "/_markmap/status", kDefaultBodyLimit, required},
    {post, "/_markmap/download", kDefaultBodyLimit, required},
    {get, "/_static/visimer/:file", kDefaultBodyLimit, none, anyone},
    {get, "/_visimer/status", kDefaultBodyLimit, required},
    {post, "/_visimer/download", kDefaultBodyLimit, required},
    {get, "/_editorjs/status", kDefaultBodyLimit, none, anyone},
    {post, "/_editorjs/download", kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/editor.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/cm6.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/edit.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/mindmap.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/mermaid.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/katex.js", kDefaultBodyLimit, none, anyone},
    {get, "/_edit/content", kDefaultBodyLimit, required},
    {post, "/_edit/save", 128 * kMiB, required, token, record_codec<EditorSaveRequest>(), document},
    {post, "/_edit/render", 128 * kMiB, required, token, record_codec<EditorSaveRequest>()},
    {post, "/_edit/prepare-render", kDefaultBodyLimit, required},
    {get, "/_live/ping", kDefaultBodyLimit, none},
    {post, "/_live/push", kDefaultBodyLimit, none, token, record_codec<LivePushRequest>()},
    {post, "/_live/detach", kDefaultBodyLimit, none, token, record_codec<LiveDetachRequest>()},
    {post, "/_live/cursor", kDefaultBodyLimit, none, token, record_codec<LiveCursorRequest>()},
    {post, "/_live/nav", kDefaultBodyLimit, none, token, record_codec<LiveNavRequest>()},
    {post, "/_live/select", kDefaultBodyLimit, none, token, record_codec<LiveSelectRequest>()},
    {post, "/_edit/asset", 50 * kMiB, required},
    {get_post, "/_edit/config", kDefaultBodyLimit, required, token, record_codec<EditorConfigRequest>()},
    {get, "/_static/highlight.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_static/highlight.min.css", kDefaultBodyLimit, none, anyone},
    {get, "/_static/highlight-dark.min.css", kDefaultBodyLimit, none, anyone},
    {get, "/_highlight/status", kDefaultBodyLimit, required},
    {post, "/_highlight/download", kDefaultBodyLimit, required},
    {post, "/_engine/dismiss", kDefaultBodyLimit, required},
    {get, "/_engines/progress", kDefaultBodyLimit, required},
    {get, "/_engines", kDefaultBodyLimit, required},
    {get, "/favicon.ico", kDefaultBodyLimit, none, anyone},
    {get, "/_page/:file", kDefaultBodyLimit, none, anyone},
};

// The window routers have no body-limit layer and no tab rule. One path takes the same record on
// every router that has it.
constexpr RouteSpec kWelcomeRoutes[] = {
    {get, "/", kDefaultBodyLimit, none},
    {get, "/app.css", kDefaultBodyLimit, none, anyone},
    {get, "/welcome.js", kDefaultBodyLimit, none, anyone},
    {get, "/_i18n.js", kDefaultBodyLimit, none, anyone},
    {post, "/_welcome/action", kDefaultBodyLimit, none},
    {get, "/_settings/status", kDefaultBodyLimit, none},
    {post, "/_settings/action", kDefaultBodyLimit, none, token, record_codec<SettingsAction>()},
    {post, "/api/lang", kDefaultBodyLimit, none},
    {get, "/_static/style.css", kDefaultBodyLimit, none, anyone},
    {get, "/_static/logo.png", kDefaultBodyLimit, none, anyone},
    {get, "/_app_icon", kDefaultBodyLimit, none, anyone},
    {get, "/_static/mermaid.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_mermaid/status", kDefaultBodyLimit, none},
    {post, "/_mermaid/download", kDefaultBodyLimit, none},
    {get, "/_static/pele.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_pele/status", kDefaultBodyLimit, none},
    {post, "/_pele/download", kDefaultBodyLimit, none},
    {get, "/_static/katex.min.js", kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex.min.css", kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex/fonts/:font", kDefaultBodyLimit, none, anyone},
    {get, "/favicon.ico", kDefaultBodyLimit, none, anyone},
};

// These rows are all GET, so none has a codec and the body limit is present mainly because the tab
// rule comes after it by position. The page itself and "/_diff/content" leave the access at its
// default and need the token, while the scripts and the icon are open to anyone. A new row that
// carries document text must leave out `anyone` too. "/_editorjs/cm6.js" and "/favicon.ico" also
// stand in the main table with the same access; a change to one table does not reach the other.
constexpr RouteSpec kDiffRoutes[] = {
    {get, "/", kDefaultBodyLimit, none},
    {get, "/_diff/content", kDefaultBodyLimit, none},
    {get, "/diff.js", kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/cm6.js", kDefaultBodyLimit, none, anyone},
    {get, "/favicon.ico", kDefaultBodyLimit, none, anyone},
};

}  // namespace

std::span<const RouteSpec> main_routes() { return kMainRoutes; }
// A row here can differ from the main table's row for the same path, so a check has to use the
// table of the router that received the request. "/_settings/action" shows it: the main table
// requires the tab header and allows 8 MiB, this one has no tab rule and allows 2 MiB, so a body
// of 3 MiB fits there and exceeds the limit here. It is also the one row here with a codec; the
// other POST rows, such as "/api/lang", declare no record.
std::span<const RouteSpec> welcome_routes() { return kWelcomeRoutes; }
// Same lifetime as the other two spans. With GET rows only, `allows` refuses POST for every route
// of this table.
std::span<const RouteSpec> diff_routes() { return kDiffRoutes; }

// Tests the method against the row's bits, where `get` is 1, `post` is 2 and `get_post` is 3, the
// two combined. For a `get_post` row and "POST", 3 & 2 is 2, so the answer is true; for a `get`
// row, 1 & 2 is 0 and the answer is false. A further method would need a free bit of its own, such
// as 4, and a branch here. The names are compared with case, so "get" in lower case is refused.
bool allows(Methods methods, std::string_view method) {
  // A scoped enum has no bitwise operators of its own, hence the cast to the underlying type.
  auto bits = static_cast<std::uint8_t>(methods);
  // HEAD shares the GET bit, so no row has to list it: a route that can be read also allows HEAD,
  // and a row with `post` alone refuses both.
  if (method == "GET" || method == "HEAD") return (bits & static_cast<std::uint8_t>(Methods::get)) != 0;
  if (method == "POST") return (bits & static_cast<std::uint8_t>(Methods::post)) != 0;
  // Any other method, such as PUT, DELETE or OPTIONS, is refused whatever the row says, `get_post`
  // included.
  return false;
}

}  // namespace quelto
