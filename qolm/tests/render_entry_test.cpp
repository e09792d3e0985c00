// The C entry points of the renderer and the repair pass.
#include <gtest/gtest.h>

#include <string>

#include "support/render_to_string.h"

namespace {

using qolm::testing::collect_output;
using Collected = qolm::testing::OutputCollector;

// The whole output for a document with neither content nor front matter; the title element is
// present but empty.
const char* const kEmptyDocument =
    "<!DOCTYPE html>\n<html>\n<head>\n<title></title>\n<meta name=\"generator\" content=\"qolm\">\n"
    "<meta charset=\"UTF-8\">\n</head>\n<body>\n</body>\n</html>\n";

// A lone space is repaired to nothing, so the callback stays silent while the status is still 0.
// The collector is shared, so calls adds up over the three runs and must reach exactly 1.
TEST(RepairEntry, CallsOutputOnceAndNeverForEmptyResults) {
  Collected collected;
  EXPECT_EQ(markdown_repair_partial(" ", 1, collect_output, &collected), 0);
  EXPECT_EQ(collected.calls, 0);
  EXPECT_EQ(markdown_repair_partial(nullptr, 0, collect_output, &collected), 0);
  EXPECT_EQ(collected.calls, 0);
  EXPECT_EQ(markdown_repair_partial("a **b", 5, collect_output, &collected), 0);
  EXPECT_EQ(collected.calls, 1);
  EXPECT_EQ(collected.text, "a **b**");
}

TEST(RenderEntry, EmptyFullDocumentIsTheHeadAndTail) {
  // The repair pass reduces empty input to nothing, and the head and tail must come out all the
  // same.
  for (uint32_t extra : {0u, static_cast<uint32_t>(RenderFlag::RepairPartial)}) {
    const auto rendered = qolm::testing::render_to_string("", 0, RenderFlag::FullDocument | extra);
    EXPECT_EQ(rendered.status, 0);
    EXPECT_EQ(rendered.html, kEmptyDocument);
  }
}

TEST(RenderEntry, SourceMapOfADocumentWithoutCode) {
  const auto rendered = qolm::testing::render_to_string("", 0, RenderFlag::SourceMap);
  EXPECT_EQ(rendered.status, 0);
  // The explicit length keeps the leading NUL. Without FullDocument there is no HTML before it, so
  // the output is the separator and an empty list.
  EXPECT_EQ(rendered.html, std::string("\0[]", 3));
}

}  // namespace
