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
    {get, "/", 3, kMainTableBodyLimit, none},
    {get, "/_title", 3, kMainTableBodyLimit, required},
    {get, "/_static/logo.png", 3, kMainTableBodyLimit, none, anyone},
    {get, "/_app_icon", 3, kMainTableBodyLimit, none, anyone},
    {get, "/_img", 5, kMainTableBodyLimit, none},
    {get, "/_i18n.js", 6, kMainTableBodyLimit, none, anyone},
    {get, "/_events", 3, kMainTableBodyLimit, none},
    {post, "/_open-source", 5, kMainTableBodyLimit, required, token, record_codec<OpenSourceRequest>()},
    {get_post, "/_editor", 6, kMainTableBodyLimit, required, token, record_codec<EditorSetRequest>()},
    {get, "/_fonts", 6, kMainTableBodyLimit, required},
    {get_post, "/_font_config", 6, kMainTableBodyLimit, required, token, record_codec<FontConfigRequest>()},
    {get_post, "/_linebreak", 6, kMainTableBodyLimit, required, token, record_codec<LinebreakRequest>()},
    {get, "/_preview/html", 6, kMainTableBodyLimit, required},
    {post, "/_reload", 6, kMainTableBodyLimit, required},
    {get_post, "/_custom_css", 6, kMainTableBodyLimit, required},
    {post, "/_custom_css/save", 6, kMainTableBodyLimit, required, token, record_codec<nlohmann::json>()},
    {get, "/_custom_css/template", 6, kMainTableBodyLimit, required},
    {get, "/_mdlink", 5, kMainTableBodyLimit, required},
    {get, "/_linkpreview/web", 5, kMainTableBodyLimit, required},
    {get, "/_linkpreview/file", 5, kMainTableBodyLimit, required},
    {get, "/_filelink", 5, kMainTableBodyLimit, required},
    {post, "/_wikilink", 5, kMainTableBodyLimit, required, token, record_codec<WikilinkCreateRequest>()},
    {post, "/_newmd", 5, kMainTableBodyLimit, required, token, record_codec<NewMdRequest>()},
    {get, "/_mdlink/current", 5, kMainTableBodyLimit, required},
    {get, "/_nav/state", 5, kMainTableBodyLimit, required},
    {get, "/_tabs", 4, kMainTableBodyLimit, none},
    {post, "/_tabs/activate", 4, kMainTableBodyLimit, none, token, record_codec<TabPathBody>()},
    {post, "/_tabs/open", 4, kMainTableBodyLimit, none, token, record_codec<TabPathBody>()},
    {post, "/_locate", 4, kMainTableBodyLimit, none, token, record_codec<LocateLineBody>()},
    {get, "/_tabs/resync", 4, kMainTableBodyLimit, none},
    {get, "/app.css", 4, kMainTableBodyLimit, none, anyone},
    {get, "/welcome.js", 4, kMainTableBodyLimit, none, anyone},
    {get, "/welcome-dialog", 3, kMainTableBodyLimit, none},
    {post, "/_welcome/action", 4, kMainTableBodyLimit, required},
    {get, "/_library", 5, kMainTableBodyLimit, required},
    {get, "/_files", 5, kMainTableBodyLimit, required},
    {get, "/_drives", 5, kMainTableBodyLimit, required},
    {post, "/_fscreate", 5, kMainTableBodyLimit, required, token, record_codec<FsCreateRequest>()},
    {post, "/_favorite", 5, kMainTableBodyLimit, required, token,
     record_codec<FavoriteToggleRequest>(BodyPresence::optional_unless_misshapen)},
    {post, "/_history/remove", 5, kMainTableBodyLimit, required, token, record_codec<HistoryRemoveRequest>()},
    {post, "/_history/clear", 5, kMainTableBodyLimit, required, token, record_codec<HistoryClearDayRequest>()},
    {post, "/_ui/settings", 6, kMainTableBodyLimit, required, token, record_codec<UiSettingsPatch>()},
    {get_post, "/_position", 6, kMainTableBodyLimit, required, token, record_codec<PositionSetRequest>()},
    {post, "/_unbind", 6, kMainTableBodyLimit, required},
    {get, "/_settings/status", 6, kMainTableBodyLimit, required},
    {post, "/_settings/action", 6, kMainTableBodyLimit, required, token, record_codec<SettingsAction>()},
    {post, "/_feedback/submit", 9, kMainTableBodyLimit, required, token, record_codec<FeedbackSubmitReq>()},
    {post, "/_feedback/list", 9, kMainTableBodyLimit, required},
    {post, "/_feedback/reply", 9, kMainTableBodyLimit, required, token, record_codec<FeedbackReplyReq>()},
    {get, "/_feedback/notifications", 9, kMainTableBodyLimit, required},
    {post, "/_feedback/ack", 9, kMainTableBodyLimit, required, token, record_codec<FeedbackAckReq>()},
    {post, "/api/lang", 6, kMainTableBodyLimit, none},
    {post, "/_export_html", 7, kMainTableBodyLimit, required, token, record_codec<ExportPrefs>(BodyPresence::optional)},
    {post, "/_export_csv", 7, kMainTableBodyLimit, required, token, record_codec<ExportCsvRequest>()},
    {post, "/_export_image", 7, 64 * kMiB, required, token, record_codec<ExportImageRequest>()},
    {get, "/_update/check", 9, kMainTableBodyLimit, required},
    {post, "/_update/download", 9, kMainTableBodyLimit, required, token, record_codec<UpdateDownloadRequest>()},
    {get, "/_update/status", 9, kMainTableBodyLimit, required},
    {get, "/_tools/manifest", 9, kMainTableBodyLimit, required},
    {get, "/_versions/list", 7, kMainTableBodyLimit, required},
    {post, "/_versions/checkpoint", 7, kMainTableBodyLimit, required},
    {post, "/_versions/content", 7, kMainTableBodyLimit, required, token, record_codec<VersionIdRequest>()},
    {post, "/_versions/restore", 7, kMainTableBodyLimit, required, token, record_codec<VersionIdRequest>(), document},
    {post, "/_versions/note", 7, kMainTableBodyLimit, required, token, record_codec<VersionNoteRequest>()},
    {post, "/_versions/hide", 7, kMainTableBodyLimit, required, token, record_codec<VersionHideRequest>()},
    {post, "/_todo/toggle", 7, kMainTableBodyLimit, required, token, record_codec<TodoToggleRequest>(), document},
    {get, "/_editjs/settings.js", 3, kMainTableBodyLimit, none, anyone},
    {get, "/_editjs/highlight.js", 3, kMainTableBodyLimit, none, anyone},
    {post, "/_ext/api", 8, kMainTableBodyLimit, none, token, record_codec<ExtApiBody>()},
    {get, "/_ext/store", 8, kDefaultBodyLimit, none},
    {get, "/_ext/:id/*file", 8, kDefaultBodyLimit, none},
    {get, "/*path", 5, kDefaultBodyLimit, by_path},
    {get, "/_static/mermaid.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_mermaid/status", 8, kDefaultBodyLimit, required},
    {post, "/_mermaid/download", 8, kDefaultBodyLimit, required},
    {get, "/_static/pele.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_pele/status", 8, kDefaultBodyLimit, required},
    {post, "/_pele/download", 8, kDefaultBodyLimit, required},
    {get, "/_static/katex.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex.min.css", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex/fonts/:font", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_katex/status", 8, kDefaultBodyLimit, required},
    {post, "/_katex/download", 8, kDefaultBodyLimit, required},
    {get, "/_static/markmap/:file", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_markmap/status", 8, kDefaultBodyLimit, required},
    {post, "/_markmap/download", 8, kDefaultBodyLimit, required},
    {get, "/_static/visimer/:file", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_visimer/status", 8, kDefaultBodyLimit, required},
    {post, "/_visimer/download", 8, kDefaultBodyLimit, required},
    {get, "/_editorjs/status", 8, kDefaultBodyLimit, none, anyone},
    {post, "/_editorjs/download", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/editor.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/cm6.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/edit.js", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/mindmap.js", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/mermaid.js", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_editjs/katex.js", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_edit/content", 7, kDefaultBodyLimit, required},
    {post, "/_edit/save", 7, 128 * kMiB, required, token, record_codec<EditorSaveRequest>(), document},
    {post, "/_edit/render", 7, 128 * kMiB, required, token, record_codec<EditorSaveRequest>()},
    {post, "/_edit/prepare-render", 7, kDefaultBodyLimit, required},
    {get, "/_live/ping", 7, kDefaultBodyLimit, none},
    {post, "/_live/push", 7, kDefaultBodyLimit, none, token, record_codec<LivePushRequest>()},
    {post, "/_live/detach", 7, kDefaultBodyLimit, none, token, record_codec<LiveDetachRequest>()},
    {post, "/_live/cursor", 7, kDefaultBodyLimit, none, token, record_codec<LiveCursorRequest>()},
    {post, "/_live/nav", 7, kDefaultBodyLimit, none, token, record_codec<LiveNavRequest>()},
    {post, "/_live/select", 7, kDefaultBodyLimit, none, token, record_codec<LiveSelectRequest>()},
    {post, "/_edit/asset", 7, 50 * kMiB, required},
    {get_post, "/_edit/config", 7, kDefaultBodyLimit, required, token, record_codec<EditorConfigRequest>()},
    {get, "/_static/highlight.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/highlight.min.css", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/highlight-dark.min.css", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_highlight/status", 8, kDefaultBodyLimit, required},
    {post, "/_highlight/download", 8, kDefaultBodyLimit, required},
    {post, "/_engine/dismiss", 8, kDefaultBodyLimit, required},
    {get, "/_engines/progress", 8, kDefaultBodyLimit, required},
    {get, "/_engines", 8, kDefaultBodyLimit, required},
    {get, "/_page/:file", 3, kDefaultBodyLimit, none, anyone},
};

// The window routers have no body-limit layer and no tab rule. One path takes the same record on
// every router that has it.
constexpr RouteSpec kWelcomeRoutes[] = {
    {get, "/", 4, kDefaultBodyLimit, none},
    {get, "/app.css", 4, kDefaultBodyLimit, none, anyone},
    {get, "/welcome.js", 4, kDefaultBodyLimit, none, anyone},
    {get, "/_i18n.js", 6, kDefaultBodyLimit, none, anyone},
    {post, "/_welcome/action", 4, kDefaultBodyLimit, none},
    {get, "/_settings/status", 6, kDefaultBodyLimit, none},
    {post, "/_settings/action", 6, kDefaultBodyLimit, none, token, record_codec<SettingsAction>()},
    {post, "/api/lang", 6, kDefaultBodyLimit, none},
    {get, "/_static/style.css", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_static/logo.png", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_app_icon", 3, kDefaultBodyLimit, none, anyone},
    {get, "/_static/mermaid.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_mermaid/status", 8, kDefaultBodyLimit, none},
    {post, "/_mermaid/download", 8, kDefaultBodyLimit, none},
    {get, "/_static/pele.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_pele/status", 8, kDefaultBodyLimit, none},
    {post, "/_pele/download", 8, kDefaultBodyLimit, none},
    {get, "/_static/katex.min.js", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex.min.css", 8, kDefaultBodyLimit, none, anyone},
    {get, "/_static/katex/fonts/:font", 8, kDefaultBodyLimit, none, anyone},
};

constexpr RouteSpec kDiffRoutes[] = {
    {get, "/", 4, kDefaultBodyLimit, none},
    {get, "/_diff/content", 3, kDefaultBodyLimit, none},
    {get, "/diff.js", 4, kDefaultBodyLimit, none, anyone},
    {get, "/_editorjs/cm6.js", 8, kDefaultBodyLimit, none, anyone},
};

}  // namespace

std::span<const RouteSpec> main_routes() { return kMainRoutes; }
std::span<const RouteSpec> welcome_routes() { return kWelcomeRoutes; }
std::span<const RouteSpec> diff_routes() { return kDiffRoutes; }

bool allows(Methods methods, std::string_view method) {
  auto bits = static_cast<std::uint8_t>(methods);
  if (method == "GET" || method == "HEAD") return (bits & static_cast<std::uint8_t>(Methods::get)) != 0;
  if (method == "POST") return (bits & static_cast<std::uint8_t>(Methods::post)) != 0;
  return false;
}

}  // namespace quelto
