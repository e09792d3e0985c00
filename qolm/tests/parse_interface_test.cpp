// The contract of markdown_parse: record checks, calling order, abort and failure reporting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/callback_trace.h"

namespace qolm::testing {
namespace {

TEST(ParseInterface, EmptyTextReportsOnlyTheDocument) {
  TraceOptions options;
  // Traces leave the Document events out by default, and here they are the only ones.
  options.keep_document = true;
  const Trace t = trace("", options);
  EXPECT_EQ(t.result, 0);
  EXPECT_EQ(t.events, "<Document></Document>");
}

TEST(ParseInterface, UnsupportedAbiVersionMakesNoCallbacks) {
  int calls = 0;
  std::vector<std::string> log;
  // The first parameter is generic so that one lambda fits the block and the span callbacks, whose
  // type enums differ. `user` is an array of two pointers: the call counter, then the log.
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
  // The refusal still reaches the log callback, so the caller learns the reason although no
  // structure is reported.
  EXPECT_EQ(markdown_parse("# a", 3, &parser, user), -1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log, std::vector<std::string>{"Unsupported abi_version."});
}

TEST(ParseInterface, AbortStopsAtOnceWithTheCallbacksValue) {
  struct Case {
    // A pointer to member lets the table choose which callback aborts; `call` says at which of its
    // calls, counted from 1.
    int TraceOptions::*abort_on;
    int call;
    const char* events;
    const char* message;
  };
  // The aborting event is itself in the trace, because it is recorded before the callback returns.
  // Text calls count soft breaks too, so the second one here is the line end after "a".
  const Case cases[] = {
      // Document, Quote, then the third enter_block (Paragraph) aborts: no leave calls follow.
      {&TraceOptions::abort_on_enter_block, 3, "<Document><Quote><Paragraph>", "Aborted from enter_block() callback."},
      {&TraceOptions::abort_on_text, 2, "<Document><Quote><Paragraph>a{SoftBreak}", "Aborted from text() callback."},
      {&TraceOptions::abort_on_leave_block, 1, "<Document><Quote><Paragraph>a{SoftBreak}<Emphasis>b</Emphasis></Paragraph>",
       "Aborted from leave_block() callback."},
      {&TraceOptions::abort_on_enter_span, 1, "<Document><Quote><Paragraph>a{SoftBreak}<Emphasis>",
       "Aborted from enter_span() callback."},
      {&TraceOptions::abort_on_leave_span, 1, "<Document><Quote><Paragraph>a{SoftBreak}<Emphasis>b</Emphasis>",
       "Aborted from leave_span() callback."},
  };
  for (const Case& c : cases) {
    TraceOptions options;
    options.keep_document = true;
    options.*c.abort_on = c.call;
    const Trace t = trace("> a\n> *b*\n\nc", options);
    // The value returned by the callback comes back unchanged, unlike the parser's own -1.
    EXPECT_EQ(t.result, 7) << c.message;
    EXPECT_EQ(t.events, c.events);
    EXPECT_EQ(t.log, std::vector<std::string>{c.message});
  }
}

TEST(ParseInterface, NothingIsLoggedAfterAnAbort) {
  // Table cells are analysed one after the other; the later ones use up the reference budget
  // after the first cell's text has aborted the parse.
  std::string text = "[x]: /" + std::string(400, 'd') + "\n\n| h |\n|---|\n";
  // Each row is 8 bytes long but refers to a destination of 401, so 40 rows ask for about 16000
  // bytes from a far smaller text.
  for (int i = 0; i < 40; ++i) text += "| [x] |\n";
  TraceOptions options;
  options.flags = kSystemFlags;
  options.abort_on_text = 1;
  const Trace t = trace(text, options);
  EXPECT_EQ(t.result, 7);
  // Exactly one message: running out of the budget later must add none.
  EXPECT_EQ(t.log, std::vector<std::string>{"Aborted from text() callback."});
}

TEST(ParseInterface, ReportsTheCallingOrderOfTheBasicStructures) {
  using namespace std::string_literals;
  struct Case {
    std::string markdown;
    const char* events;
  };
  // A blank line between items makes the list loose, and its paragraphs are then reported. A tight
  // list drops only the paragraphs directly in its items, so the one within a quote in "- > a"
  // remains. The s suffix keeps the length of texts with a zero byte, which a plain literal would
  // lose at that byte.
  const Case cases[] = {
      {"- a\n- b", "<BulletList tight=1 bullet=-><ListItem>a</ListItem><ListItem>b</ListItem></BulletList>"},
      {"- a\n\n- b",
       "<BulletList tight=0 bullet=-><ListItem><Paragraph>a</Paragraph></ListItem>"
       "<ListItem><Paragraph>b</Paragraph></ListItem></BulletList>"},
      {"> - a", "<Quote><BulletList tight=1 bullet=-><ListItem>a</ListItem></BulletList></Quote>"},
      {"- > a", "<BulletList tight=1 bullet=-><ListItem><Quote><Paragraph>a</Paragraph></Quote></ListItem></BulletList>"},
      {"2. a", "<OrderedList start=2 tight=1 delimiter=.><ListItem>a</ListItem></OrderedList>"},
      {"a\0b"s, "<Paragraph>a{NUL}b</Paragraph>"},
      {"```\n\0\n```"s, "<CodeBlock fence=`>{NUL}{CodeText:\n}</CodeBlock>"},
  };
  for (const Case& c : cases) EXPECT_EQ(render_trace(c.markdown), c.events) << c.markdown;
}

TEST(ParseInterface, InvalidUtf8AndLineEndsAreParsed) {
  // The bytes FF and FE never occur in valid UTF-8 and are passed through as they are. A carriage
  // return with a line feed counts as one line end, and a lone carriage return as one too.
  EXPECT_EQ(render_trace("a\xff\xfe*b*\r\nc\rd"), "<Paragraph>a\xff\xfe<Emphasis>b</Emphasis>{SoftBreak}c{SoftBreak}d</Paragraph>");
}

}  // namespace
}  // namespace qolm::testing
