/*
 * Checks how a tab's document becomes its page: after a change, on request, and at the start, with
 * or without a render begun ahead. Most tests build a RenderedTab, act on its tab, and then
 * compare the page text, the flags and the notices sent. Results of on_document_changed are read
 * as soon as it returns, while spawn_initial_render works on another thread and has to be waited
 * for. The last test covers the choice of the output path, which needs no tab.
 */
#include "tab_render/tab_render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <variant>

#include "i18n/i18n.h"
#include "live_session/live_state.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "tab_render/html_output.h"
#include "util/file_read.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::read_file;
using testing::write_file;

// A tab with a listener subscribed before the test acts, so that no notice is missed. The page
// starts as "<p>loading</p>"; finding that text later shows that nothing was rendered into it.
struct RenderedTab {
  explicit RenderedTab(fs::path document, std::optional<fs::path> output = std::nullopt)
      : tab(std::make_shared<TabState>(1, TabSeed{.md_file = std::move(document), .html = "<p>loading</p>",
                                                  .html_output = std::move(output)})),
        listener(tab->page_events.subscribe()) {}

  // The notices sent so far, in order.
  std::vector<std::string> notices() {
    // Takes notices until the listener yields something other than a string. They are consumed, so
    // a second call gives only what was sent in between.
    std::vector<std::string> texts;
    for (auto next = listener->try_recv(); std::holds_alternative<std::string>(next); next = listener->try_recv())
      texts.push_back(std::get<std::string>(next));
    return texts;
  }
  std::string html() const { return tab->html.copy(); }

  // Must stay ahead of listener: members are initialised in this order, and the listener
  // subscribes through the tab.
  std::shared_ptr<TabState> tab;
  std::unique_ptr<PageEventReceiver> listener;
};

using Notices = std::vector<std::string>;

// With no save of the program's own pending, a change counts as coming from outside and asks the
// page to reload.
TEST(TabRender, OutsideChangeRendersAndSendsReload) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# Hello\n");
  RenderedTab rendered(dir.path() / "a.md");
  on_document_changed(*rendered.tab);
  EXPECT_NE(rendered.html().find("Hello</h1>"), std::string::npos);
  EXPECT_EQ(rendered.notices(), Notices{"reload"});
  EXPECT_TRUE(rendered.tab->rendered);
}

// A page still being sent holds the text it began with; the render replaces the tab's text only.
TEST(TabRender, APageBeingSentKeepsItsTextThroughARender) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# Hello\n");
  RenderedTab rendered(dir.path() / "a.md");
  // Shares ownership of the old text, as a response in progress would, so the text outlives its
  // replacement in the tab.
  const std::shared_ptr<const std::string> being_sent = rendered.tab->html.get();
  on_document_changed(*rendered.tab);
  EXPECT_EQ(*being_sent, "<p>loading</p>");
  EXPECT_NE(rendered.html().find("Hello</h1>"), std::string::npos);
}

// The limit itself still counts as small: a save of kLargeOwnSaveBytes is rendered at once, and
// one byte more only sets html_dirty and leaves the old page. Either way the preview notice goes
// out, the pending mark is cleared and the tab counts as rendered.
TEST(TabRender, LargeOwnSaveIsMarkedStaleNotRendered) {
  struct Case {
    std::size_t bytes;
    bool rendered_now;
  };
  for (const Case& each : {Case{kLargeOwnSaveBytes, true}, Case{kLargeOwnSaveBytes + 1, false}}) {
    SCOPED_TRACE(each.bytes);
    TempDir dir;
    std::string text = "# Big\n";
    // Pads the second line so that the file has exactly the wanted size while the heading stays
    // intact.
    text.resize(each.bytes, 'x');
    write_file(dir.path() / "big.md", text);
    RenderedTab rendered(dir.path() / "big.md");
    // This mark is what turns the notice from "reload" into "preview-update".
    rendered.tab->own_save_pending = true;
    on_document_changed(*rendered.tab);
    EXPECT_EQ(rendered.notices(), Notices{"preview-update"});
    EXPECT_EQ(rendered.html() != "<p>loading</p>", each.rendered_now);
    EXPECT_EQ(rendered.tab->html_dirty.load(), !each.rendered_now);
    EXPECT_TRUE(rendered.tab->rendered);
    EXPECT_FALSE(rendered.tab->own_save_pending);
  }
}

TEST(TabRender, StaleTabIsRenderedOnceWhenItsPageIsAskedFor) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# Before\n");
  RenderedTab rendered(dir.path() / "a.md");
  rendered.tab->html_dirty = true;
  Runtime runtime(1, 1);
  // ensure_rendered reports through a callback, so the promise holds the test until that has run.
  // Each call makes a new promise, as one can be fulfilled only once.
  const auto wait = [&] {
    std::promise<void> finished;
    ensure_rendered(runtime, rendered.tab, [&] { finished.set_value(); });
    finished.get_future().wait();
  };
  wait();
  EXPECT_NE(rendered.html().find("Before</h1>"), std::string::npos);
  EXPECT_FALSE(rendered.tab->html_dirty);
  EXPECT_TRUE(rendered.tab->rendered);
  // The page is about to be delivered to the one who asked, so no notice is sent.
  EXPECT_TRUE(rendered.notices().empty());

  // Not stale any more: the next request renders nothing.
  write_file(dir.path() / "a.md", "# After\n");
  // The file has changed but html_dirty is still clear. The old heading must stay, which shows
  // that the flag decides and not the file's content.
  wait();
  EXPECT_NE(rendered.html().find("Before</h1>"), std::string::npos);
}

// A live session that already holds the file's text makes a reload needless. Line ends don't count
// in that comparison: "# A\r\nline\r\n" equals the file's "# A\nline\n". A session of the same
// document is dropped whether or not its text matched, while one of another document stays and
// holds back nothing.
TEST(TabRender, LiveSessionOfTheSameTextSuppressesTheNotice) {
  struct Case {
    const char* name;
    bool same_path;
    std::string live_text;
    Notices notices;
    bool session_left;
  };
  const Case cases[] = {
      {"only line ends differ", true, "# A\r\nline\r\n", {}, false},
      {"text differs", true, "# B\nline\n", {"reload"}, false},
      {"session of another document", false, "# A\nline\n", {"reload"}, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TempDir dir;
    write_file(dir.path() / "a.md", "# A\nline\n");
    RenderedTab rendered(dir.path() / "a.md");
    rendered.tab->live.write([&](std::shared_ptr<LiveState>& live) {
      live = std::make_shared<LiveState>(
          LiveState{.path = dir.path() / (each.same_path ? "a.md" : "b.md"), .content = each.live_text});
    });
    on_document_changed(*rendered.tab);
    EXPECT_EQ(rendered.notices(), each.notices);
    EXPECT_EQ(rendered.tab->live.copy() != nullptr, each.session_left);
    // The page is rendered from the file in each case, also when no notice is sent.
    EXPECT_NE(rendered.html().find("A</h1>"), std::string::npos);
  }
}

TEST(TabRender, GivenNoticeReplacesBothDefaults) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n");
  RenderedTab rendered(dir.path() / "a.md");
  // Would give "preview-update" by itself, so the test shows that the caller's notice wins over
  // it.
  rendered.tab->own_save_pending = true;
  on_document_changed(*rendered.tab, "doc-switch");
  EXPECT_EQ(rendered.notices(), Notices{"doc-switch"});
}

// A folder has no text to render; the page becomes empty instead of an error page, and the reload
// is still sent.
TEST(TabRender, FolderGivesAnEmptyPage) {
  TempDir dir;
  RenderedTab rendered(dir.path());
  on_document_changed(*rendered.tab);
  EXPECT_EQ(rendered.html(), "");
  EXPECT_EQ(rendered.notices(), Notices{"reload"});
}

TEST(TabRender, UnreadableDocumentGivesTheErrorPageInTheInterfaceLanguageWithItsPathEscaped) {
  set_language(Language::en);
  TempDir dir;
  // The file name itself holds markup, so an unescaped path would put a real tag into the error
  // page.
  const fs::path missing = dir.path() / "<b>gone&.md";
  RenderedTab rendered(missing, dir.path() / "out.html");
  ::testing::internal::CaptureStderr();
  // The file was never created, so the read fails. The error page counts as the new content and is
  // announced with a reload like any other.
  on_document_changed(*rendered.tab);
  // The log keeps the program's own words; the reader gets theirs.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("渲染失败: 无法读取文件: " + missing.string()), std::string::npos);
  const std::string page = rendered.html();
  EXPECT_NE(page.find("<h1>Render Error</h1>"), std::string::npos);
  EXPECT_NE(page.find("<pre>Cannot read the file: " + dir.path().string() +
                      "/&lt;b&gt;gone&amp;.md\nNo such file or directory</pre>"),
            std::string::npos)
      << page;
  // Complements the check above: the raw tag may not appear elsewhere in the page either.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(rendered.notices(), Notices{"reload"});
  EXPECT_FALSE(fs::exists(dir.path() / "out.html")) << "an error page is never written out";
}

TEST(TabRender, EveryRenderRewritesTheOutputFile) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# First\n");
  RenderedTab rendered(dir.path() / "a.md", dir.path() / "out.html");
  on_document_changed(*rendered.tab);
  EXPECT_NE(read_file(dir.path() / "out.html").find("First</h1>"), std::string::npos);
  // The second render has to replace the first one's file, not leave it as already written.
  write_file(dir.path() / "a.md", "# Second\n");
  on_document_changed(*rendered.tab);
  const std::string written = read_file(dir.path() / "out.html");
  EXPECT_NE(written.find("Second</h1>"), std::string::npos);
  EXPECT_NE(written.find("<html"), std::string::npos) << "a whole standalone page";
}

// These documents would block, never end or take too much memory if they were simply read. Each
// must be refused with its own reason, and the page names the path the tab was given: for the link
// that is "zero.md", not the device behind it.
TEST(TabRender, DocumentsThatAreNoRegularFileOrTooLargeGiveTheErrorPageAtOnce) {
  set_language(Language::zh_cn);
  TempDir dir;
  // Asserted, because without the FIFO the case would fail for a missing file instead.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.md").c_str(), 0600), 0);
  // The check has to look at the link's target, since the link itself sits among ordinary files.
  fs::create_symlink("/dev/zero", dir.path() / "zero.md");
  write_file(dir.path() / "huge.md", "");
  // One byte over the limit, the smallest size that must be refused.
  fs::resize_file(dir.path() / "huge.md", kReadLimit + 1);  // sparse: no disk used
  const struct {
    fs::path document;
    std::string reason;
  } cases[] = {
      {dir.path() / "fifo.md", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {dir.path() / "zero.md", "not a regular file"},
      {dir.path() / "huge.md", "file too large to read"},
  };
  for (const auto& c : cases) {
    RenderedTab rendered(c.document);
    on_document_changed(*rendered.tab);  // a FIFO without a writer would block here
    EXPECT_NE(rendered.html().find("<pre>无法读取文件: " + c.document.string() + "\n" + c.reason + "</pre>"),
              std::string::npos)
        << c.document;
  }
}

TEST(TabRender, InitialRenderLeavesARenderedTabAlone) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n");
  RenderedTab rendered(dir.path() / "a.md");
  // Set by hand, as if a change had been rendered before the initial render got its turn.
  rendered.tab->rendered = true;
  spawn_initial_render(rendered.tab);
  // The thread lets go of the tab once it has decided.
  ASSERT_TRUE(testing::wait_until([&] { return rendered.tab.use_count() == 1; }));
  // Checked only after the wait: earlier, the placeholder could still be there just because the
  // thread had not started.
  EXPECT_EQ(rendered.html(), "<p>loading</p>");
  EXPECT_TRUE(rendered.notices().empty());
}

TEST(TabRender, InitialRenderRendersANewTab) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# A\n");
  RenderedTab rendered(dir.path() / "a.md");
  spawn_initial_render(rendered.tab);
  // Once the flag is seen the new text must be in place, so the page can be read without a further
  // wait.
  ASSERT_TRUE(testing::wait_until([&] { return rendered.tab->rendered.load(); }));
  EXPECT_NE(rendered.html().find("A</h1>"), std::string::npos);
}

// The start renders its document while it does other work; only a tab of that document takes it.
TEST(TabRender, RenderStartedAheadIsTakenOnlyForItsOwnDocument) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# Ahead\n");
  write_file(dir.path() / "b.md", "# Other\n");
  RenderAhead ahead(dir.path() / "a.md");
  // The render ahead was for a.md, so this has to render b.md itself. It must also leave the
  // prepared result alone, because that is taken next.
  const DocumentRender other = ahead.take(dir.path() / "b.md");
  ASSERT_TRUE(other.html);
  EXPECT_NE(other.html->find("Other</h1>"), std::string::npos);
  const DocumentRender own = ahead.take(dir.path() / "a.md");
  ASSERT_TRUE(own.html);
  EXPECT_NE(own.html->find("Ahead</h1>"), std::string::npos);
  // The source comes back with the page, exactly as read from the file.
  EXPECT_EQ(own.text, "# Ahead\n");

  // A file that can't be read yields no text, which tells it apart from an empty document.
  RenderAhead missing(dir.path() / "gone.md");
  EXPECT_FALSE(missing.take(dir.path() / "gone.md").text);
}

// Written after the render ahead began and before any watcher runs: the file as it is now is shown.
TEST(TabRender, RenderAheadOfAFileWrittenSinceIsDoneAgain) {
  TempDir dir;
  const fs::path document = dir.path() / "a.md";
  write_file(document, "# Before\n");
  // Kept so that the second write can be given a time that surely differs.
  const auto first_time = fs::last_write_time(document);
  RenderAhead ahead(document);
  write_file(document, "# After\n");
  // Both writes may fall within one step of the file system's clock. Moving the time on by a
  // second makes the change visible whatever that step is.
  fs::last_write_time(document, first_time + std::chrono::seconds(1));
  const DocumentRender taken = ahead.take(document);
  ASSERT_TRUE(taken.html);
  EXPECT_NE(taken.html->find("After</h1>"), std::string::npos);
}

// The start's first render takes over the one begun ahead, and what waited for it runs once it is done.
TEST(TabRender, InitialRenderTakesOverTheRenderStartedAheadAndWakesItsWaiters) {
  TempDir dir;
  write_file(dir.path() / "a.md", "# Ahead\n");
  RenderedTab rendered(dir.path() / "a.md");
  // Atomic because the callback may run on the rendering thread while this one polls the count.
  std::atomic<int> woken = 0;
  // The tab is not rendered yet, so the callback is kept and not run, as the next line checks.
  rendered.tab->when_rendered([&] { ++woken; });
  EXPECT_EQ(woken, 0);
  spawn_initial_render(rendered.tab, RenderAhead(dir.path() / "a.md"));
  ASSERT_TRUE(testing::wait_until([&] { return woken == 1; }));
  EXPECT_NE(rendered.html().find("Ahead</h1>"), std::string::npos);
  EXPECT_EQ(rendered.notices(), Notices{"reload"});
  // Nothing is left to wait for, so the callback runs inside this call and the count goes from 1
  // to 2 without polling.
  rendered.tab->when_rendered([&] { ++woken; });
  EXPECT_EQ(woken, 2) << "a rendered tab runs a late waiter at once";
}

// A large document's first render offers the page of its beginning before the whole, whether the
// render began ahead or with the tab; the whole then replaces it under a generation of its own and
// sends the page served from the head no reload. A small document has no head.
TEST(TabRender, ALargeDocumentsFirstRenderOffersItsHeadBeforeTheWhole) {
  TempDir dir;
  std::string large;
  // Adds parts of 23 bytes and more until the text reaches 9 MiB, that is 9,437,184 bytes. The
  // numbered headings let the check below find the first part in the head.
  for (int i = 0; large.size() < 9 * 1024 * 1024; ++i) large += "## Part " + std::to_string(i) + "\n\nSome text.\n\n";
  write_file(dir.path() / "large.md", large);
  write_file(dir.path() / "small.md", "# Small\n");
  for (const bool ahead : {false, true}) {
    RenderedTab rendered(dir.path() / "large.md");
    // Stays -1 if the callback never runs, becomes 0 if it runs without a head or after the whole
    // render, and 1 if the head was there first.
    std::atomic<int> servable_before_render = -1;
    // Registered before the render is started, so the moment at which the tab first has something
    // to serve can't be missed.
    rendered.tab->when_servable([&] { servable_before_render = !rendered.tab->rendered && rendered.tab->head(); });
    ahead ? spawn_initial_render(rendered.tab, RenderAhead(dir.path() / "large.md")) : spawn_initial_render(rendered.tab);
    // Twice the usual deadline, as this text takes far longer to render than the others.
    ASSERT_TRUE(testing::wait_until([&] { return rendered.tab->rendered.load(); }, std::chrono::seconds(60)));
    EXPECT_EQ(servable_before_render, 1) << ahead;
    const auto head = rendered.tab->head();
    ASSERT_TRUE(head) << ahead;
    EXPECT_NE(head->text->find(">Part 0</h2>"), std::string::npos);
    // The head must be a small piece of the page, here under a quarter, or offering it early would
    // gain little.
    EXPECT_LT(head->text->size(), rendered.html().size() / 4);
    // Different generations let a page made from the head be told from the whole one.
    EXPECT_NE(head->generation, rendered.tab->html.version().generation);
    EXPECT_TRUE(rendered.notices().empty()) << "a page served from the head is not reloaded";
  }
  RenderedTab small(dir.path() / "small.md");
  spawn_initial_render(small.tab, RenderAhead(dir.path() / "small.md"));
  ASSERT_TRUE(testing::wait_until([&] { return small.tab->rendered.load(); }));
  EXPECT_FALSE(small.tab->head());
}

// A non-empty output path wins over md_html. An empty one with md_html "1" gives the document's
// own path with its ending changed, so "/docs/a.md" becomes "/docs/a.html". The value "true" does
// not count as "1", and with neither set there is no target.
TEST(HtmlOutputTarget, OnlyANonEmptyOutputOrMdHtmlOfOne) {
  const fs::path document = "/docs/a.md";
  struct Case {
    std::optional<std::string> output, md_html;
    std::optional<fs::path> target;
  };
  const Case cases[] = {
      {"/tmp/x.html", "1", fs::path("/tmp/x.html")},
      {"", "1", fs::path("/docs/a.html")},
      {std::nullopt, "true", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& each : cases)
    EXPECT_EQ(html_output_target(each.output, each.md_html, document), each.target)
        << each.output.value_or("unset") << " " << each.md_html.value_or("unset");
}

}  // namespace
}  // namespace quelto
