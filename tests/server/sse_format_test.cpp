#include "server/sse_format.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

// Every line break the event-stream format knows starts a new data line, so no part of a text is
// read by the page as a field of its own.
TEST(SseEvent, OneDataLinePerLineOfTheText) {
  struct Case {
    std::string_view text;
    std::string_view wire;
  };
  const Case cases[] = {
      {"reload", "data: reload\n\n"},
      {"", "data: \n\n"},
      {"a\nb", "data: a\ndata: b\n\n"},
      {"a\r\nb", "data: a\ndata: b\n\n"},
      {"a\rb", "data: a\ndata: b\n\n"},
      {"a\r\rb", "data: a\ndata: \ndata: b\n\n"},
      {"a\n", "data: a\ndata: \n\n"},
      {"a\r", "data: a\ndata: \n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(sse_event(c.text), c.wire) << c.text;
}

}  // namespace
}  // namespace quelto
