/*
 * Turns the JSON bodies of these routes into typed records. Each struct has a constexpr describe
 * overload beside it that ties JSON member names to fields and says what an absent member does:
 * required fails the decoding, defaulted leaves a plain value, optional leaves an empty
 * std::optional. The order inside a describe call matters too, because a record can also arrive as
 * a JSON array whose elements are taken by position. The records check shape and type only, so
 * ranges and the sense of a value are left to the handler that receives them.
 */
#pragma once
// Request records of the editing, export, version-history and live-sync routes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace quelto {

// POST /_export_md: an editor's text written where the user chooses, its bytes as sent.
struct ExportTextRequest {
  std::string content;
};
// The overload sits in the namespace of its struct, so an unqualified describe call with a
// json::Tag of that struct can find it by argument-dependent lookup; moving one without the other
// would break that.
constexpr auto describe(json::Tag<ExportTextRequest>) {
  return json::record<ExportTextRequest>("ExportTextRequest", json::required("content", &ExportTextRequest::content));
}

// POST /_export_csv
struct ExportCsvRequest {
  // The outer vector holds rows and the inner one cells. Nothing here makes the rows equally long:
  // [["a","b"],["c"]] decodes to one row of two cells and one of one.
  std::vector<std::vector<std::string>> rows;
};
constexpr auto describe(json::Tag<ExportCsvRequest>) {
  return json::record<ExportCsvRequest>("ExportCsvRequest", json::required("rows", &ExportCsvRequest::rows));
}

// POST /_export_html, an optional body. The array form needs all five elements.
struct ExportPrefs {
  std::optional<std::string> theme;
  std::optional<std::string> color_scheme;
  std::optional<std::string> corner_style;
  std::optional<std::string> custom_schemes;  // a JSON array carried as text
  // Optional rather than a plain bool, so that "not given" stays distinct from an explicit false.
  std::optional<bool> numbering;
};
constexpr auto describe(json::Tag<ExportPrefs>) {
  using R = ExportPrefs;
  // No member here carries fill_when_array_short, unlike in EditorSaveRequest, which is why a
  // shorter array is refused while an object may leave out whatever it likes.
  return json::record<R>("ExportPrefs", json::optional("theme", &R::theme),
                         json::optional("color_scheme", &R::color_scheme),
                         json::optional("corner_style", &R::corner_style),
                         json::optional("custom_schemes", &R::custom_schemes),
                         json::optional("numbering", &R::numbering));
}

// POST /_export_image
struct ExportImageRequest {
  std::string data;  // PNG in Base64
  // An absent width or height decodes to 0, the same as a 0 that was sent, so code using the
  // record cannot tell the two apart.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
constexpr auto describe(json::Tag<ExportImageRequest>) {
  using R = ExportImageRequest;
  return json::record<R>("ExportImageRequest", json::required("data", &R::data), json::defaulted("width", &R::width),
                         json::defaulted("height", &R::height));
}

// POST /_edit/save and POST /_edit/render
struct EditorSaveRequest {
  std::string content;
  std::optional<bool> manual;
  // `final` is a keyword only in certain places in C++, so it is a valid field name here and can
  // match the JSON member.
  std::optional<bool> final;
  std::optional<std::string> path;
  // Each bound is optional by itself and nothing here compares them, so a handler can meet `start`
  // without `end`, or a `start` beyond `end`.
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
};
constexpr auto describe(json::Tag<EditorSaveRequest>) {
  using R = EditorSaveRequest;
  // The array ["text", true] sets content and manual and leaves the other four fields empty. Add a
  // new member at the end, since one put in the middle would shift the meaning of the later
  // positions.
  return json::record<R>("EditorSaveRequest", json::required("content", &R::content),
                         json::optional("manual", &R::manual).fill_when_array_short(),
                         json::optional("final", &R::final).fill_when_array_short(),
                         json::optional("path", &R::path).fill_when_array_short(),
                         json::optional("start", &R::start).fill_when_array_short(),
                         json::optional("end", &R::end).fill_when_array_short());
}

// POST /_todo/toggle
struct TodoToggleRequest {
  std::uint64_t line = 0;
  std::uint64_t index = 0;
  std::uint64_t count = 0;
};
constexpr auto describe(json::Tag<TodoToggleRequest>) {
  using R = TodoToggleRequest;
  // As each of the three is required, a 0 in a decoded record was really sent and does not stand
  // for an absent member.
  return json::record<R>("TodoToggleRequest", json::required("line", &R::line), json::required("index", &R::index),
                         json::required("count", &R::count));
}

// POST /_edit/config
struct EditorConfigRequest {
  // A std::map holds one value per name and iterates in sorted name order, so the order in which
  // the body listed the snippets is lost.
  std::map<std::string, std::string> snippets;
};
constexpr auto describe(json::Tag<EditorConfigRequest>) {
  return json::record<EditorConfigRequest>("EditorConfigRequest",
                                           json::required("snippets", &EditorConfigRequest::snippets));
}

// POST /_versions/content and POST /_versions/restore
struct VersionIdRequest {
  // The type is signed, so zero and negative ids can be held here; whether such a version exists
  // is for the handler to find out.
  std::int64_t id = 0;
};
constexpr auto describe(json::Tag<VersionIdRequest>) {
  return json::record<VersionIdRequest>("VersionIdRequest", json::required("id", &VersionIdRequest::id));
}

// POST /_versions/hide
struct VersionHideRequest {
  std::int64_t id = 0;
  bool hidden = false;
};
constexpr auto describe(json::Tag<VersionHideRequest>) {
  using R = VersionHideRequest;
  // `hidden` is required although the struct has a default: a body with just an id fails instead
  // of being taken as a request to show the version again.
  return json::record<R>("VersionHideRequest", json::required("id", &R::id), json::required("hidden", &R::hidden));
}

// POST /_versions/note
struct VersionNoteRequest {
  std::int64_t id = 0;
  std::string note;
};
constexpr auto describe(json::Tag<VersionNoteRequest>) {
  using R = VersionNoteRequest;
  return json::record<R>("VersionNoteRequest", json::required("id", &R::id), json::required("note", &R::note));
}

// POST /_live/nav
struct LiveNavRequest {
  std::uint32_t line = 0;
};
constexpr auto describe(json::Tag<LiveNavRequest>) {
  return json::record<LiveNavRequest>("LiveNavRequest", json::required("line", &LiveNavRequest::line));
}

// POST /_live/push
struct LivePushRequest {
  std::string path;
  std::string content;
};
constexpr auto describe(json::Tag<LivePushRequest>) {
  using R = LivePushRequest;
  return json::record<R>("LivePushRequest", json::required("path", &R::path), json::required("content", &R::content));
}

// POST /_live/cursor
struct LiveCursorRequest {
  std::string path;
  std::uint32_t line = 0;
};
constexpr auto describe(json::Tag<LiveCursorRequest>) {
  using R = LiveCursorRequest;
  return json::record<R>("LiveCursorRequest", json::required("path", &R::path), json::required("line", &R::line));
}

// POST /_live/detach
struct LiveDetachRequest {
  std::string path;
};
constexpr auto describe(json::Tag<LiveDetachRequest>) {
  return json::record<LiveDetachRequest>("LiveDetachRequest", json::required("path", &LiveDetachRequest::path));
}

// POST /_live/select
struct LiveSelectRequest {
  // The two ends are taken as sent, so a start of 9 with an end of 4 is not refused here.
  std::uint32_t line_start = 0;
  std::uint32_t line_end = 0;
  std::string text;
};
constexpr auto describe(json::Tag<LiveSelectRequest>) {
  using R = LiveSelectRequest;
  // `text` may be left out and is then an empty string, which looks the same as an empty text that
  // was sent.
  return json::record<R>("LiveSelectRequest", json::required("line_start", &R::line_start),
                         json::required("line_end", &R::line_end), json::defaulted("text", &R::text));
}

}  // namespace quelto
