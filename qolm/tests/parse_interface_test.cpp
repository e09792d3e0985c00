// The contract of markdown_parse: record checks, calling order, abort and failure reporting.
#include <gtest/gtest.h>

#include "support/callback_trace.h"

namespace qolm::testing {
namespace {

TEST(ParseInterface, EmptyTextReportsOnlyTheDocument) {
  TraceOptions options;
  options.keep_document = true;
  const Trace t = trace("", options);
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.events, "<Document></Document>");
}

TEST(ParseInterface, UnsupportedAbiVersionMakesNoCallbacks) {
  int calls = 0;
  std::vector<std::string> log;
  auto count = [](auto, const void*, void* user) {
    ++*static_cast<int*>(static_cast<void**>(user)[0]);
    return 0;
  };
  MarkdownParser parser{1, 0, count, count, count, count,
                        [](TextType, const char*, uint32_t, void* user) {
                          ++*static_cast<int*>(static_cast<void**>(user)[0]);
                          return 0;
                        },
                        [](const char* message, void* user) {
                          static_cast<std::vector<std::string>*>(static_cast<void**>(user)[1])->emplace_back(message);
                        },
                        nullptr};
  void* user[] = {&calls, &log};
  EXPECT_EQ(markdown_parse("# a", 3, &parser, user), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log, std::vector<std::string>{"Unsupported abi_version."});
}

}  // namespace
}  // namespace qolm::testing
