/*
 * Checks how classify_watch_event turns one file event into at most one message, given the open
 * tabs and the configuration folder, and how debug_form prints such a message. A table pairs each
 * event with its expected message, all against the same state of three tabs.
 */
#include "watcher/classify.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using Kind = FileEventKind;

// An expected value of nullopt means that the event is ignored.
struct ClassifyCase {
  const char* name;
  FileEventResult event;
  std::optional<WatchMessage> expected;
};

TEST(ClassifyWatchEvent, OneMessageByImportance) {
  testing::TempDir temp;
  const fs::path docs = temp.path() / "docs";
  const fs::path config = temp.path() / "config";
  // A folder named like a document. Once it is opened as a tab, its neighbours are the entries of
  // docs, so an image inside it lies beside no document.
  fs::create_directories(docs / "sub.md");
  AppState state("token", WindowFlags{});
  testing::add_tab(state, (docs / "doc.md").string());
  testing::add_tab(state, (docs / "sub.md").string());  // a folder opened as a document
  testing::add_tab(state);                               // a blank tab

  // The messages carry the path that changed, except the one for the style sheet, whose path stays
  // empty.
  const WatchMessage markdown{WatchMessage::Kind::markdown, docs / "doc.md"};
  const WatchMessage image{WatchMessage::Kind::image, docs / "pic.PNG"};
  const WatchMessage style{WatchMessage::Kind::custom_css, {}};
  // Where an event names two paths, importance decides and not their order: the winner stands
  // second both in "document before image" and in "style sheet over document". Names are compared
  // with their letter case, yet the image extension is known in capitals too.
  const ClassifyCase cases[] = {
      {"document written", FileEvent{Kind::modify, {docs / "doc.md"}}, markdown},
      {"document created", FileEvent{Kind::create, {docs / "doc.md"}}, markdown},
      {"document removed", FileEvent{Kind::remove, {docs / "doc.md"}}, markdown},
      {"document only read", FileEvent{Kind::access, {docs / "doc.md"}}, std::nullopt},
      {"other kind", FileEvent{Kind::other, {docs / "doc.md"}}, std::nullopt},
      {"watcher error", std::unexpected(std::string("lost")), std::nullopt},
      {"name in another case", FileEvent{Kind::modify, {docs / "Doc.md"}}, std::nullopt},
      {"same name elsewhere", FileEvent{Kind::modify, {temp.path() / "doc.md"}}, std::nullopt},
      {"image beside a document", FileEvent{Kind::modify, {docs / "pic.PNG"}}, image},
      {"document before image", FileEvent{Kind::modify, {docs / "pic.PNG", docs / "doc.md"}}, markdown},
      {"text file beside a document", FileEvent{Kind::modify, {docs / "notes.txt"}}, std::nullopt},
      {"image inside the opened folder", FileEvent{Kind::modify, {docs / "sub.md" / "a.png"}}, std::nullopt},
      {"style sheet over document", FileEvent{Kind::modify, {docs / "doc.md", config / "custom.css"}}, style},
      {"style sheet only read stops", FileEvent{Kind::access, {config / "custom.css", docs / "doc.md"}},
       std::nullopt},
      {"style sheet name in another case", FileEvent{Kind::modify, {config / "Custom.css"}}, std::nullopt},
      {"style sheet in another folder", FileEvent{Kind::modify, {docs / "custom.css"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_watch_event(state, config, c.event), c.expected) << c.name;
  }
  // Without a configuration folder no path can be the user style sheet, and this one lies beside
  // no open document either.
  EXPECT_EQ(classify_watch_event(state, std::nullopt, FileEvent{Kind::modify, {config / "custom.css"}}),
            std::nullopt);
}

TEST(ClassifyWatchEvent, DebugFormQuotesThePath) {
  // Quotes and backslashes inside the path each get a backslash before them, so the printed form
  // shows where the path ends.
  EXPECT_EQ(debug_form({WatchMessage::Kind::markdown, "/a \"b\"\\c.md"}), R"(Markdown("/a \"b\"\\c.md"))");
  EXPECT_EQ(debug_form({WatchMessage::Kind::image, "/x.png"}), R"(Image("/x.png"))");
  EXPECT_EQ(debug_form({WatchMessage::Kind::custom_css, {}}), "CustomCss");
}

}  // namespace
}  // namespace quelto
