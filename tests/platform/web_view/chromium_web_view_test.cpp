// The real web view against Debian's chromium, headless, on loopback pages.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/web_view/browser_arguments.h"
#include "platform/web_view/chromium_context.h"
#include "support/main_queue.h"
#include "support/page_server.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace quelto::platform {
namespace {

using testing::MainQueue;
using testing::PageServer;
using testing::ScopedEnv;
using testing::TempDir;

// The message lands inside a single-quoted script string, so it must hold no quote, backslash or
// closing script tag.
std::string page(std::string_view heading, std::string_view message) {
  return "<!doctype html><title>t</title><h1>" + std::string(heading) + "</h1><script>window.ipc.postMessage('" +
         std::string(message) + "')</script>";
}

// The browser's process id, found among this process's children.
std::optional<pid_t> browser_child() {
  // Entries that are no process give no readable stat fields, so the extraction below fails and
  // the loop passes over them.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    pid_t pid = 0;
    std::string name;
    char state = 0;
    pid_t parent = 0;
    // The fields run pid, name in parentheses, state, parent pid, hence a search within the name
    // rather than a comparison. Asking for this process as the parent leaves out the browser's own
    // helpers and any other chromium on the machine.
    if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name.find("chromium") != std::string::npos) return pid;
  }
  return std::nullopt;
}

// Members are destroyed in reverse order after the test body's locals, so contexts and views end
// while the server, the queue and the profile directory still exist.
class ChromiumWebView : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running at all.
    if (chromium_program().empty()) GTEST_SKIP() << "chromium is not installed";
  }

  // Overwrites the profile directory and the poster whatever the caller passed, and leaves the
  // other options as given. A failure is recorded here and comes back as nullptr, so the caller
  // still has to assert before using it.
  std::unique_ptr<WebContext> start(WebContextOptions options = {}) {
    options.user_data_dir = profile_.path();
    options.post = queue_.poster();
    auto context = create_chromium_context(std::move(options));
    EXPECT_TRUE(context) << context.error();
    return context ? std::move(*context) : nullptr;
  }

  // A view of `path` whose page messages land in `messages`.
  std::unique_ptr<WebView> open(WebContext& context, const std::string& path, std::vector<std::string>& messages,
                                std::function<bool(const NavigationRequest&)> allow = {}) {
    // The message hook keeps a reference to the caller's vector, which therefore has to be
    // declared before the view and outlive it. The view comes back without waiting for its page to
    // load.
    auto view = context.create_view({.url = server_.url(path),
                                     .on_message = [&messages](std::string text) { messages.push_back(std::move(text)); },
                                     .allow_navigation = std::move(allow)});
    EXPECT_TRUE(view) << view.error();
    return view ? std::move(*view) : nullptr;
  }

  // A view of "/a" once its page has loaded.
  std::unique_ptr<WebView> open_loaded(WebContext& context, std::vector<std::string>& messages) {
    auto view = open(context, "/a", messages);
    const bool loaded = view && arrives(messages, "a-loaded");
    EXPECT_TRUE(loaded) << "the page /a loaded";
    // A view whose page never reported is destroyed here, so a caller that gets a pointer can rely
    // on "a-loaded" being in its messages.
    return loaded ? std::move(view) : nullptr;
  }

  // Turns the asynchronous call into a blocking one by running the main queue, which the context
  // posts to, until the callback has filled the result. Silence becomes the error "no answer", so
  // tests compare one type in both cases.
  JsonResult evaluate(WebView& view, const std::string& script) {
    std::optional<JsonResult> result;
    view.evaluate(script, [&](JsonResult r) { result = std::move(r); });
    EXPECT_TRUE(queue_.run_until([&] { return result.has_value(); })) << script;
    return result.value_or(std::unexpected(std::string("no answer")));
  }

  // Searches the whole list, so a message that came before the call counts too, and a second load
  // of the same page can't be told from the first.
  bool arrives(const std::vector<std::string>& messages, const std::string& wanted) {
    return queue_.run_until([&] { return std::ranges::find(messages, wanted) != messages.end(); });
  }

  // Declared first, so the environment is changed before the other members exist and put back
  // after they are gone.
  ScopedEnv env_{{"DISPLAY", std::nullopt}};
  TempDir profile_;
  MainQueue queue_;
  // "/links" posts no message, so a test that opens it must find out in another way when it has
  // loaded.
  PageServer server_{{{"/a", page("Alpha page", "a-loaded")},
                      {"/b", page("Beta page", "b-loaded")},
                      {"/blocked", page("Blocked", "blocked-loaded")},
                      {"/links", "<!doctype html><title>t</title><a id=go href=/clicked>go</a>"
                                 "<form action=/posted method=post><button id=send>send</button></form>"}}};
};

// One view goes through all the steps, and later ones build on earlier ones: the counts of asked
// navigations and seen requests include those of the first load.
TEST_F(ChromiumWebView, PagesTalkToTheShellAndTheShellToThePages) {
  auto context = start();
  ASSERT_TRUE(context);
  // Set before any view exists, since the very first request is expected to carry it.
  ASSERT_TRUE(context->set_access_cookie(server_.port(), "tok123"));
  std::vector<std::string> messages;
  std::vector<std::string> asked;
  auto view = open(*context, "/a", messages, [&](const NavigationRequest& request) {
    asked.push_back(request.url);
    return !request.url.ends_with("/blocked");
  });
  ASSERT_TRUE(view);

  // The bridge exists before the page's first script, and the first request carries the cookie.
  ASSERT_TRUE(arrives(messages, "a-loaded"));
  ASSERT_FALSE(server_.seen().empty());
  EXPECT_EQ(server_.seen().front().target, "/a");
  EXPECT_EQ(server_.seen().front().cookie, "quelto_token=tok123");
  // Answers are JSON text, so an empty string reads as two quote characters.
  EXPECT_EQ(evaluate(*view, "document.cookie"), "\"\"") << "the cookie is HttpOnly";

  EXPECT_EQ(evaluate(*view, "1 + 2"), "3");
  // The parentheses make the braces an object literal instead of a block.
  EXPECT_EQ(evaluate(*view, "({list: [1, 'two'], none: null})"), R"({"list":[1,"two"],"none":null})");
  // JSON has no undefined, so the answer is null.
  EXPECT_EQ(evaluate(*view, "undefined"), "null");
  // A thrown error comes back as the failed side of the result, with the script's own message
  // somewhere in its text.
  const auto thrown = evaluate(*view, "throw new Error('boom')");
  ASSERT_FALSE(thrown);
  EXPECT_NE(thrown.error().find("boom"), std::string::npos);
  // A page's answer that takes its time (a save before closing) arrives once it has settled.
  EXPECT_EQ(evaluate(*view, "new Promise((done) => setTimeout(() => done(false), 300))"), "false");
  // A rejected promise fails the same way as a throw.
  const auto refused = evaluate(*view, "Promise.reject(new Error('no disk'))");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("no disk"), std::string::npos);

  // The navigation hook sees document navigations and can stop them before any request leaves.
  view->evaluate("location.href = '/blocked'");
  // The load of "/a" is the first entry, so a second one means the hook was asked about the
  // script's navigation.
  ASSERT_TRUE(queue_.run_until([&] { return asked.size() >= 2; }));
  EXPECT_EQ(asked.back(), server_.url("/blocked"));
  // Loading "/b" also marks the end of the wait: the checks for absence below mean something
  // because a later navigation has completed by then.
  view->evaluate("location.href = '/b'");
  ASSERT_TRUE(arrives(messages, "b-loaded"));
  for (const auto& request : server_.seen()) EXPECT_NE(request.target, "/blocked");
  EXPECT_EQ(std::ranges::count(messages, "blocked-loaded"), 0);

  // Two layers: the optional tells whether an answer came, the result inside it whether the
  // command succeeded.
  std::optional<JsonResult> version;
  view->call_devtools("Runtime.evaluate", R"({"expression":"'passed through'","returnByValue":true})",
                      [&](JsonResult r) { version = std::move(r); });
  ASSERT_TRUE(queue_.run_until([&] { return version.has_value(); }));
  ASSERT_TRUE(*version);
  // The answer is the command's whole result as JSON text, not the bare value that evaluate gives,
  // hence the search.
  EXPECT_NE(version->value().find("passed through"), std::string::npos);
}

// The page count of the browser, as a view's session sees it.
std::size_t page_targets(MainQueue& queue, WebView& view) {
  std::optional<JsonResult> listed;
  view.call_devtools("Target.getTargets", "{}", [&](JsonResult r) { listed = std::move(r); });
  // No answer and a refused command both count as 0 pages, so a caller must check that its
  // baseline is above 0 before comparing with it.
  if (!queue.run_until([&] { return listed.has_value(); }) || !*listed) return 0;
  const auto targets = nlohmann::json::parse(**listed).value("targetInfos", nlohmann::json::array());
  // The browser lists other kinds of targets too, such as workers, and these must not disturb the
  // count.
  return std::ranges::count_if(targets, [](const auto& info) { return info.value("type", std::string()) == "page"; });
}

// create_view returns before the page exists, so the view has to keep the calls made meanwhile and
// replay them.
TEST_F(ChromiumWebView, CallsMadeWhileThePageIsBuiltRunInOrderOnceItIsReady) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  // Created hidden, so that the set_visible below is a real change that has to survive the build.
  auto view = context->create_view({.url = server_.url("/a"),
                                    .visible = false,
                                    .on_message = [&messages](std::string text) { messages.push_back(std::move(text)); }});
  ASSERT_TRUE(view);
  // Nothing was asked of the browser's page yet: its build goes on as the main thread runs.
  EXPECT_TRUE(server_.seen().empty());
  // The navigation asked for with them may take the page from under the scripts before they answer:
  // each then answers that error, but all answer, in the order asked, and none with another's value.
  std::vector<std::string> answers;
  // Makes a callback that records its bare label when the answer fits, and otherwise the label
  // with the text it got, so that a failed comparison shows what went wrong.
  const auto answer = [&answers](std::string label, std::string expected) {
    return [&answers, label, expected](JsonResult r) {
      const bool fitting = r ? r->find(expected) != std::string::npos
                             : r.error().find("navigated or closed") != std::string::npos;
      answers.push_back(fitting ? label : label + " answered " + (r ? *r : r.error()));
    };
  };
  (*view)->evaluate("1", answer("1", "1"));
  (*view)->call_devtools("Runtime.evaluate", R"({"expression":"2","returnByValue":true})", answer("2", "\"value\":2"));
  (*view)->evaluate("3", answer("3", "3"));
  (*view)->set_visible(true);
  EXPECT_TRUE((*view)->visible()) << "a view answers as last asked";
  (*view)->navigate(server_.url("/b"));
  // Three answers for five calls: set_visible and navigate take no callback.
  ASSERT_TRUE(queue_.run_until([&] { return answers.size() == 3; }));
  // A single comparison covers both the order of the answers and their fit.
  EXPECT_EQ(answers, (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_TRUE(arrives(messages, "b-loaded")) << "the navigation asked for last wins";
  // The page's own state may trail the view's, so it is polled. Each evaluate runs the main queue,
  // which keeps the browser's answers flowing between polls.
  EXPECT_TRUE(testing::wait_until([&] { return evaluate(**view, "document.visibilityState") == "\"visible\""; }));
}

// Counts the browser's pages before, during and after, through a second view that stays alive.
TEST_F(ChromiumWebView, AViewDestroyedWhileItIsBuiltLeavesNoPageBehind) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  // This view takes the browser's own tab, so the next one needs a page of its own, which can then
  // be counted.
  auto kept = open_loaded(*context, messages);
  ASSERT_TRUE(kept);
  const std::size_t before = page_targets(queue_, *kept);
  ASSERT_GT(before, 0u);
  auto gone = context->create_view({.url = server_.url("/b")});
  ASSERT_TRUE(gone);
  // Destroys the view before the main queue has run again, so in the middle of its build.
  gone->reset();
  // Without this step the return to the old count below would also pass if no page had ever been
  // opened.
  EXPECT_GT(page_targets(queue_, *kept), before) << "the browser had opened its page";
  EXPECT_TRUE(testing::wait_until([&] { return page_targets(queue_, *kept) == before; }));
  for (const auto& request : server_.seen()) EXPECT_NE(request.target, "/b");
}

// The hook notes the path of each navigation with its user_initiated flag. The page is then
// navigated by a script, by a form button and by a link.
TEST_F(ChromiumWebView, OnlyAClickOnALinkCountsAsStartedByAPerson) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  std::vector<std::pair<std::string, bool>> asked;
  auto view = open(*context, "/links", messages, [&](const NavigationRequest& request) {
    asked.emplace_back(request.url.substr(request.url.rfind('/')), request.user_initiated);
    // Refusing everything else keeps the page in place, so its button and link are still there for
    // the next step.
    return request.url.ends_with("/links");
  });
  ASSERT_TRUE(view);
  ASSERT_TRUE(testing::wait_until([&] { return evaluate(*view, "document.readyState") == "\"complete\""; }));
  view->evaluate("location.href = '/scripted'");
  ASSERT_TRUE(queue_.run_until([&] { return std::ranges::count(asked, std::pair<std::string, bool>("/scripted", false)) > 0; }));
  // An ASSERT in here leaves just the lambda, not the test; the wait for "/clicked" below then
  // fails if no click was sent.
  const auto click = [&](const std::string& id) {
    // Two pixels in from the corner, so that the point lies inside the element and not on its
    // edge.
    const auto where = evaluate(*view, "(r => [r.x + 2, r.y + 2])(document.getElementById('" + id + "').getBoundingClientRect())");
    ASSERT_TRUE(where);
    const auto comma = where->find(',');
    // The answer is an array in JSON text. For "[10,20.5]" the comma is at 3 and the size is 9, so
    // x takes 2 characters from 1, "10", and y takes 4 from 4, "20.5".
    const std::string x = where->substr(1, comma - 1), y = where->substr(comma + 1, where->size() - comma - 2);
    // The browser makes a click out of a press and a release at the same point.
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      view->call_devtools("Input.dispatchMouseEvent",
                          std::string(R"({"type":")") + type + R"(","x":)" + x + R"(,"y":)" + y +
                              R"(,"button":"left","clickCount":1})",
                          [](JsonResult) {});
    }
  };
  // The form is sent first, so its real mouse click comes before the link's and must still not be
  // reported as started by a person.
  click("send");
  click("go");
  ASSERT_TRUE(queue_.run_until([&] { return std::ranges::count(asked, std::pair<std::string, bool>("/clicked", true)) > 0; }));
  // An implication: entries without the flag pass whatever their path, and a flagged one has to be
  // the link's.
  for (const auto& [path, by_person] : asked) EXPECT_TRUE(!by_person || path == "/clicked") << path;
}

TEST_F(ChromiumWebView, PrintsThePageToPdf) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  auto view = open_loaded(*context, messages);
  ASSERT_TRUE(view);
  // Kept in the profile directory, so the output goes away with it.
  const auto pdf = profile_.path() / "out.pdf";
  std::optional<std::expected<void, std::string>> printed;
  // The return value tells whether printing was started; the outcome arrives later through the
  // callback.
  ASSERT_TRUE(view->print_to_pdf(pdf, [&](auto result) { printed = std::move(result); }));
  ASSERT_TRUE(queue_.run_until([&] { return printed.has_value(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(*printed) << printed->error();
  // Every PDF file begins with these five characters.
  EXPECT_EQ(testing::read_file(pdf).substr(0, 5), "%PDF-");
  // pdftotext is optional: without it the test ends here, having checked the file's signature
  // alone.
  if (std::system("command -v pdftotext >/dev/null") != 0) return;
  const auto text_file = profile_.path() / "out.txt";
  ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text_file.string() + "'").c_str()), 0);
  // The heading of "/a" in the extracted text shows that the page itself was printed, not an empty
  // sheet.
  EXPECT_NE(testing::read_file(text_file).find("Alpha page"), std::string::npos);
}

TEST_F(ChromiumWebView, OnlyTheShownViewIsVisible) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  auto first = open(*context, "/a", messages);
  auto second = open(*context, "/b", messages);
  ASSERT_TRUE(first && second && arrives(messages, "a-loaded") && arrives(messages, "b-loaded"));
  // A failed evaluation becomes "?", which matches neither state, so the poll goes on.
  const auto state = [&](WebView& view) { return evaluate(view, "document.visibilityState").value_or("?"); };
  // The second round swaps the roles, so the first view goes from shown to hidden and the second
  // from hidden to shown.
  for (int round = 0; round < 2; ++round) {
    WebView& shown = round == 0 ? *first : *second;
    WebView& hidden = round == 0 ? *second : *first;
    hidden.set_visible(false);
    shown.set_visible(true);
    const bool settled = testing::wait_until(
        [&] { return state(shown) == "\"visible\"" && state(hidden) == "\"hidden\""; });
    EXPECT_TRUE(settled) << "round " << round << ": " << state(shown) << " " << state(hidden);
    // The view's own flag follows the last request, while the state polled above is what the page
    // sees.
    EXPECT_TRUE(shown.visible());
    EXPECT_FALSE(hidden.visible());
  }
}

TEST_F(ChromiumWebView, ReportsTheBrowsersDeath) {
  // Declared before the context, because the exit hook writes to it by reference.
  std::optional<std::string> exit_reason;
  auto context = start({.on_browser_exit = [&](std::string reason) { exit_reason = std::move(reason); }});
  ASSERT_TRUE(context);
  const auto pid = browser_child();
  ASSERT_TRUE(pid);
  ::kill(*pid, SIGKILL);
  ASSERT_TRUE(queue_.run_until([&] { return exit_reason.has_value(); }));
  // SIGKILL is signal 9, and the reason has to name how the browser ended.
  EXPECT_NE(exit_reason->find("signal 9"), std::string::npos) << *exit_reason;
  EXPECT_FALSE(context->create_view({.url = server_.url("/a")})) << "a dead browser builds no view";
}

// The browser ends while a view is built: the view says so, and the calls it kept answer with it.
TEST_F(ChromiumWebView, AViewBuiltWhenTheBrowserDiesReportsItAndAnswersItsCalls) {
  auto context = start();
  ASSERT_TRUE(context);
  std::vector<std::string> messages;
  auto first = open_loaded(*context, messages);  // takes the browser's own tab
  ASSERT_TRUE(first);
  std::optional<std::string> failure;
  auto view = context->create_view({.url = server_.url("/b"), .on_build_failed = [&](std::string error) { failure = std::move(error); }});
  ASSERT_TRUE(view);
  std::optional<JsonResult> answer;
  (*view)->evaluate("1", [&](JsonResult r) { answer = std::move(r); });
  // The main queue has not run since create_view, so the build and the kept call are both still
  // pending when the browser is killed.
  const auto pid = browser_child();
  ASSERT_TRUE(pid);
  ::kill(*pid, SIGKILL);
  // Waits for both, as nothing here fixes which of the two callbacks comes first.
  ASSERT_TRUE(queue_.run_until([&] { return failure.has_value() && answer.has_value(); }));
  EXPECT_FALSE(failure->empty());
  ASSERT_FALSE(*answer);
  // The kept call fails with the very text given to on_build_failed, so a caller sees one cause in
  // both places.
  EXPECT_EQ(answer->error(), *failure);
}

}  // namespace
}  // namespace quelto::platform
