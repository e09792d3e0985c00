#pragma once
// A file attached to a feedback message, as the page sends it.
#include <string>

#include "json/json.h"

namespace quelto {

struct FeedbackAttachment {
  std::string name;
  std::string mime;
  std::string data;  // a "data:" URL with Base64 content
};

constexpr auto describe(json::Tag<FeedbackAttachment>) {
  return json::record<FeedbackAttachment>("FeedbackAttachment", json::required("name", &FeedbackAttachment::name),
                                          json::required("mime", &FeedbackAttachment::mime),
                                          json::required("data", &FeedbackAttachment::data));
}

}  // namespace quelto
