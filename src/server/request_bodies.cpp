/*
 * Maps a request path to the function that decodes its JSON body, through a table fixed at compile
 * time. Each row pairs a path with a codec whose function is instantiated for that route's record.
 * A caller looks the codec up by path and runs it on the body, which yields the record in a
 * `std::any` or a rejection with status and text.
 */
#include "server/request_bodies.h"

#include <array>

#include "json/json.h"
#include "server/bodies/edit_bodies.h"
#include "server/bodies/ext_bodies.h"
#include "server/bodies/settings_bodies.h"
#include "server/bodies/support_bodies.h"
#include "server/bodies/tab_document_bodies.h"

namespace quelto {

namespace {

// Only a syntax error gives 400; every other kind counts as JSON of the wrong shape and gives 422.
BodyRejection rejection_for(const json::Error& error) {
  if (error.kind == json::ErrorKind::syntax) return {400, "Failed to parse the request body as JSON: " + error.text()};
  return {kDataErrorStatus, "Failed to deserialize the JSON body into the target type: " + error.text()};
}

// The `std::any` holds exactly a T, so whoever unpacks it must cast to that same type; a cast to
// another record fails even if the fields agree.
template <class T>
std::expected<std::any, BodyRejection> decode_as(std::string_view body) {
  auto decoded = json::decode_body<T>(body);
  if (!decoded) return std::unexpected(rejection_for(decoded.error()));
  return std::any(std::move(*decoded));
}

template <class T>
constexpr BodyCodec codec_of(BodyPresence presence = BodyPresence::required) {
  // `record` is not given here and stays null, so these codecs carry no type to compare with a
  // handler's.
  return {presence, &decode_as<T>};
}

struct RouteBody {
  std::string_view path;
  BodyCodec codec;
};

// Paths have to stay unique, because the lookup stops at the first match and a second row would
// never be reached.
constexpr RouteBody kRouteBodies[] = {
    {"/_update/download", codec_of<UpdateDownloadRequest>()},
    {"/_feedback/ack", codec_of<FeedbackAckReq>()},
    {"/_feedback/reply", codec_of<FeedbackReplyReq>()},
    {"/_feedback/submit", codec_of<FeedbackSubmitReq>()},
    {"/_export_csv", codec_of<ExportCsvRequest>()},
    {"/_export_html", codec_of<ExportPrefs>(BodyPresence::optional)},
    {"/_export_image", codec_of<ExportImageRequest>()},
    {"/_edit/save", codec_of<EditorSaveRequest>()},
    {"/_edit/render", codec_of<EditorSaveRequest>()},
    {"/_todo/toggle", codec_of<TodoToggleRequest>()},
    {"/_edit/config", codec_of<EditorConfigRequest>()},
    {"/_ext/api", codec_of<ExtApiBody>()},
    {"/_live/nav", codec_of<LiveNavRequest>()},
    {"/_live/push", codec_of<LivePushRequest>()},
    {"/_live/cursor", codec_of<LiveCursorRequest>()},
    {"/_live/detach", codec_of<LiveDetachRequest>()},
    {"/_live/select", codec_of<LiveSelectRequest>()},
    {"/_tabs/open", codec_of<TabPathBody>()},
    {"/_tabs/activate", codec_of<TabPathBody>()},
    {"/_locate", codec_of<LocateLineBody>()},
    {"/_newmd", codec_of<NewMdRequest>()},
    {"/_open-source", codec_of<OpenSourceRequest>()},
    {"/_wikilink", codec_of<WikilinkCreateRequest>()},
    {"/_versions/content", codec_of<VersionIdRequest>()},
    {"/_versions/restore", codec_of<VersionIdRequest>()},
    {"/_versions/hide", codec_of<VersionHideRequest>()},
    {"/_versions/note", codec_of<VersionNoteRequest>()},
    {"/_fscreate", codec_of<FsCreateRequest>()},
    {"/_history/remove", codec_of<HistoryRemoveRequest>()},
    {"/_favorite", codec_of<FavoriteToggleRequest>(BodyPresence::optional_unless_misshapen)},
    {"/_history/clear", codec_of<HistoryClearDayRequest>()},
    {"/_settings/action", codec_of<SettingsAction>()},
    {"/_ui/settings", codec_of<UiSettingsPatch>()},
    {"/_editor", codec_of<EditorSetRequest>()},
    {"/_linebreak", codec_of<LinebreakRequest>()},
    {"/_font_config", codec_of<FontConfigRequest>()},
    {"/_position", codec_of<PositionSetRequest>()},
    {"/_custom_css/save", codec_of<nlohmann::json>()},  // any JSON; the handler takes `css`
};

}  // namespace

// Compares whole paths, so a query text or a trailing slash makes the lookup miss. The pointer
// refers into the static table: it stays valid for the whole run and must not be freed.
const BodyCodec* body_codec_for(std::string_view path) {
  for (const auto& route : kRouteBodies)
    if (route.path == path) return &route.codec;
  return nullptr;
}

}  // namespace quelto
