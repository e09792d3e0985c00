/*
 * Gives the update and feedback routes their typed bodies, each a struct with a describe overload
 * that maps JSON members to its fields. Required members make decoding fail when absent, while
 * defaulted ones come out empty, so a handler must itself notice an empty value that it cannot
 * work with.
 */
#pragma once
// Request records of the update and feedback routes.
#include <string>
#include <vector>

#include "json/json.h"
#include "records/feedback_attachment.h"

namespace quelto {

// POST /_update/download
struct UpdateDownloadRequest {
  std::string url;
  std::string version;
  std::string sha256;
};
constexpr auto describe(json::Tag<UpdateDownloadRequest>) {
  using R = UpdateDownloadRequest;
  // With no required member, even {} decodes, to three empty strings.
  return json::record<R>("UpdateDownloadRequest", json::defaulted("url", &R::url),
                         json::defaulted("version", &R::version), json::defaulted("sha256", &R::sha256));
}

// POST /_feedback/ack
struct FeedbackAckReq {
  std::vector<std::string> reply_ids;
  std::vector<std::string> shown_ids;
};
constexpr auto describe(json::Tag<FeedbackAckReq>) {
  using R = FeedbackAckReq;
  // Either list may be left out and is then empty, so a body can acknowledge one sort of id alone.
  return json::record<R>("FeedbackAckReq", json::defaulted("reply_ids", &R::reply_ids),
                         json::defaulted("shown_ids", &R::shown_ids));
}

// POST /_feedback/reply
struct FeedbackReplyReq {
  std::string thread_id;
  std::string content;
  std::vector<FeedbackAttachment> attachments;
};
constexpr auto describe(json::Tag<FeedbackReplyReq>) {
  using R = FeedbackReplyReq;
  return json::record<R>("FeedbackReplyReq", json::required("thread_id", &R::thread_id),
                         json::required("content", &R::content), json::defaulted("attachments", &R::attachments));
}

// POST /_feedback/submit
struct FeedbackSubmitReq {
  std::string kind;  // "feature" or "bug"; the handler judges the value
  std::string content;
  std::string contact;
  std::vector<FeedbackAttachment> attachments;
};
constexpr auto describe(json::Tag<FeedbackSubmitReq>) {
  using R = FeedbackSubmitReq;
  // Required asks only that `kind` and `content` are present; an empty string is not refused here.
  return json::record<R>("FeedbackSubmitReq", json::required("kind", &R::kind), json::required("content", &R::content),
                         json::defaulted("contact", &R::contact), json::defaulted("attachments", &R::attachments));
}

}  // namespace quelto
