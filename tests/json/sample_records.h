#pragma once
// Request-shaped records that exercise every field type, presence mark and array-form rule.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace quelto::json_test {

namespace json = quelto::json;

struct LiveNavRequest {
  std::uint32_t line = 0;
};
constexpr auto describe(json::Tag<LiveNavRequest>) {
  return json::record<LiveNavRequest>("LiveNavRequest", json::required("line", &LiveNavRequest::line));
}

struct LivePushRequest {
  std::string path;
  std::string content;
};
constexpr auto describe(json::Tag<LivePushRequest>) {
  return json::record<LivePushRequest>("LivePushRequest", json::required("path", &LivePushRequest::path),
                                       json::required("content", &LivePushRequest::content));
}

struct UpdateDownloadRequest {
  std::string url;
  std::string version;
  std::string sha256;
};
constexpr auto describe(json::Tag<UpdateDownloadRequest>) {
  return json::record<UpdateDownloadRequest>("UpdateDownloadRequest",
                                             json::defaulted("url", &UpdateDownloadRequest::url),
                                             json::defaulted("version", &UpdateDownloadRequest::version),
                                             json::defaulted("sha256", &UpdateDownloadRequest::sha256));
}

struct EditorSaveRequest {
  std::string content;
  std::optional<bool> manual;
  std::optional<bool> final;
  std::optional<std::string> path;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
};
constexpr auto describe(json::Tag<EditorSaveRequest>) {
  using R = EditorSaveRequest;
  return json::record<R>("EditorSaveRequest", json::required("content", &R::content),
                         json::optional("manual", &R::manual).fill_when_array_short(),
                         json::optional("final", &R::final).fill_when_array_short(),
                         json::optional("path", &R::path).fill_when_array_short(),
                         json::optional("start", &R::start).fill_when_array_short(),
                         json::optional("end", &R::end).fill_when_array_short());
}

struct ExportPrefs {
  std::optional<std::string> theme;
  std::optional<bool> numbering;
};
constexpr auto describe(json::Tag<ExportPrefs>) {
  return json::record<ExportPrefs>("ExportPrefs", json::optional("theme", &ExportPrefs::theme),
                                   json::optional("numbering", &ExportPrefs::numbering));
}

struct ExportCsvRequest {
  std::vector<std::vector<std::string>> rows;
};
constexpr auto describe(json::Tag<ExportCsvRequest>) {
  return json::record<ExportCsvRequest>("ExportCsvRequest", json::required("rows", &ExportCsvRequest::rows));
}

struct Attachment {
  std::string name;
  std::string mime;
  std::string data;
};
constexpr auto describe(json::Tag<Attachment>) {
  return json::record<Attachment>("FeedbackAttachment", json::required("name", &Attachment::name),
                                  json::required("mime", &Attachment::mime),
                                  json::required("data", &Attachment::data));
}

struct FeedbackReplyReq {
  std::string thread_id;
  std::string content;
  std::vector<Attachment> attachments;
};
constexpr auto describe(json::Tag<FeedbackReplyReq>) {
  return json::record<FeedbackReplyReq>("FeedbackReplyReq", json::required("thread_id", &FeedbackReplyReq::thread_id),
                                        json::required("content", &FeedbackReplyReq::content),
                                        json::defaulted("attachments", &FeedbackReplyReq::attachments));
}

struct EditorConfigRequest {
  std::map<std::string, std::string> snippets;
};
constexpr auto describe(json::Tag<EditorConfigRequest>) {
  return json::record<EditorConfigRequest>("EditorConfigRequest",
                                           json::required("snippets", &EditorConfigRequest::snippets));
}

struct NumbersRequest {
  std::int64_t id = 0;
  std::int32_t gap = 0;
  double y = 0;
  nlohmann::json value;
};
constexpr auto describe(json::Tag<NumbersRequest>) {
  return json::record<NumbersRequest>("NumbersRequest", json::defaulted("id", &NumbersRequest::id),
                                      json::defaulted("gap", &NumbersRequest::gap),
                                      json::defaulted("y", &NumbersRequest::y),
                                      json::defaulted("value", &NumbersRequest::value));
}

struct ShortcutPatch {
  json::Nullable<std::string> shortcut_reload;
  std::optional<std::string> shortcut_preset;
};
constexpr auto describe(json::Tag<ShortcutPatch>) {
  return json::record<ShortcutPatch>("ShortcutPatch", json::nullable("shortcut_reload", &ShortcutPatch::shortcut_reload),
                                     json::optional("shortcut_preset", &ShortcutPatch::shortcut_preset));
}

}  // namespace quelto::json_test
