/*
 * Plays running instances with small local servers and checks which of them a starting program
 * hands its document to. A test builds a stub, writes its record into the live folder, runs the
 * hand-off and then reads which requests reached the stub. The record has to be written before the
 * hand-off runs, because that folder is where instances are looked up. A result of true means
 * another instance took over and this start can end; false leaves the document to this process.
 */
#include "instance/startup_handoff.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "instance/document_claim.h"
#include "instance/instance_record.h"
#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TestServer;

// A running instance as the hand-off sees it: its local API answers /_tabs as told and notes every
// hand-off request it gets.
class StubInstance {
 public:
  // `first_answer_after`: how long its first answer to /_tabs takes (a machine under heavy load).
  StubInstance(unsigned tabs_status, std::string tabs_answer,
               std::chrono::milliseconds first_answer_after = std::chrono::milliseconds(0))
      : server_(0, {}, [this, tabs_status, tabs_answer, first_answer_after](Router& router, Runtime&) {
          router.bind("GET", "/_tabs", [this, tabs_status, tabs_answer, first_answer_after](Request&&, Reply reply) {
            // exchange returns the old value, so only the first probe sleeps; later probes are
            // answered without delay.
            if (!probed_.exchange(true)) std::this_thread::sleep_for(first_answer_after);
            reply(Response::json(tabs_status, tabs_answer));
          });
          // The request is noted before the reply is sent, so once a hand-off has its answer,
          // requests() already holds the entry. An entry is the route, a space and the raw body.
          for (const char* route : {"/_tabs/activate", "/_tabs/open", "/_locate"})
            router.bind("POST", route, [this, route](Request&& request, Reply reply) {
              note(fmt::format("{} {}", route, request.body));
              reply(Response::json(answer_status_, R"({"ok":true})"));
            });
        }) {}

  // Changes the three POST routes only. /_tabs keeps the status given to the constructor, so a
  // stub can look healthy to the probe and still refuse the hand-off itself.
  void answer_handoffs_with(unsigned status) { answer_status_ = status; }
  std::uint16_t port() const { return server_.port(); }
  const std::string& token() { return server_.state().token; }
  std::vector<std::string> requests() {
    // The handlers add entries from the server's side while the test reads, hence the lock and the
    // returned copy.
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // Its record: a live process of its own (the test's parent stands in), with the given documents.
  void record_in(const fs::path& live, const std::string& md_file, std::uint64_t last_active,
                 std::uint64_t hwnd = 5) {
    fs::create_directories(live);
    // The file name depends on the port, so the server must already be listening. The path goes
    // into the JSON unescaped: a quote or backslash in it would break the record.
    std::ofstream(instance_record_path(live, port()))
        << fmt::format(R"({{"pid":{},"port":{},"token":"{}","md_file":"{}","files":["{}"],"hwnd":{},"last_active":{}}})",
                       ::getppid(), port(), token(), md_file, md_file, hwnd, last_active);
  }

 private:
  void note(std::string request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }

  // The handlers use these members, so server_ stays declared last: it is built after them and
  // destroyed before them, and no request can meet a member that is already gone.
  std::atomic<unsigned> answer_status_{200};
  std::atomic<bool> probed_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  TestServer server_;
};

std::string tabs_answer(bool tabs_enabled, const std::string& file) {
  return fmt::format(R"({{"tabs":[{{"id":1,"file":"{}"}}],"active":1,"tabs_enabled":{}}})", file, tabs_enabled);
}

// Member order matters: env reads mutexes and live reads live_parent, so both folders must be
// built first. The live folder itself does not exist until the first record_in creates it.
struct HandoffFixture : ::testing::Test {
  TempDir live_parent, documents, mutexes;
  ScopedEnv env{{"QUELTO_PLATFORM_MUTEX_DIR", mutexes.path().string()}};
  fs::path live = live_parent.path() / "live";

  fs::path document(const std::string& name) {
    const fs::path path = documents.path() / name;
    std::ofstream(path) << "# x\n";
    // canonical needs an existing file, which is why the file is written first. The resolved path
    // is the text that tests put into tab answers, where it has to match the handed path.
    return fs::canonical(path);
  }
  bool hand(const fs::path& path, bool new_window = false, std::optional<std::uint32_t> line = {}) {
    return handoff_for_document({.live_folder = live}, {.path = path}, new_window, line);
  }
};

TEST_F(HandoffFixture, AHolderWithTabsActivatesTheDocumentAndTheStartEnds) {
  const fs::path path = document("Held.md");
  StubInstance holder(200, tabs_answer(true, path.string()));
  // The record names another document, so the match can only come from the /_tabs answer.
  holder.record_in(live, "/elsewhere.md", 1);
  EXPECT_TRUE(hand(path, false, 12));
  EXPECT_EQ(holder.requests(),
            std::vector<std::string>{fmt::format(R"(/_tabs/activate {{"line":12,"path":"{}"}})", path.string())});
}

TEST_F(HandoffFixture, AFailedActivateFallsBackToOpenThenToTheNextHolder) {
  const fs::path path = document("Twice.md");
  StubInstance refusing(200, tabs_answer(true, path.string()));
  refusing.answer_handoffs_with(404);
  refusing.record_in(live, "", 9);  // most recently active: asked first
  StubInstance taking(200, tabs_answer(true, path.string()));
  taking.record_in(live, "", 3);
  EXPECT_TRUE(hand(path));
  // The two requests are activate and then open, both answered with 404. Only after that is the
  // second holder asked, and it takes the document on its first request.
  EXPECT_EQ(refusing.requests().size(), 2u);
  EXPECT_TRUE(refusing.requests()[1].starts_with("/_tabs/open "));
  EXPECT_EQ(taking.requests().size(), 1u);
}

TEST_F(HandoffFixture, AHolderAnsweringAnErrorIsStillFoundThroughItsRecord) {
  const fs::path path = document("Record.md");
  StubInstance holder(500, "{}");
  // With /_tabs failing, md_file in the record is all that links this holder to the document. It
  // then gets /_locate with just the line, not a tab request.
  holder.record_in(live, path.string(), 1);
  EXPECT_TRUE(hand(path, false, 4));
  EXPECT_EQ(holder.requests(), std::vector<std::string>{R"(/_locate {"line":4})"});
}

TEST_F(HandoffFixture, ADocumentNobodyShowsGoesToTheLatestTabInstanceUnlessANewWindowIsAsked) {
  const fs::path path = document("Free.md");
  StubInstance older(200, tabs_answer(true, "/other.md"));
  older.record_in(live, "/other.md", 1);
  StubInstance newer(200, tabs_answer(true, "/other.md"));
  newer.record_in(live, "/other.md", 2);

  EXPECT_FALSE(hand(path, true));
  EXPECT_TRUE(newer.requests().empty());

  // A fresh document keeps this step apart from whatever the new-window call did with the first
  // one.
  EXPECT_TRUE(hand(document("Free2.md")));
  EXPECT_EQ(newer.requests().size(), 1u);
  EXPECT_TRUE(newer.requests()[0].starts_with("/_tabs/open "));
  EXPECT_TRUE(older.requests().empty());
}

// Under heavy load an instance answers its first probe late: the document still goes to it, never to
// a second window.
TEST_F(HandoffFixture, ABusyInstanceThatAnswersLateStillTakesTheDocument) {
  const fs::path path = document("Busy.md");
  StubInstance busy(200, tabs_answer(true, "/other.md"), std::chrono::milliseconds(1500));
  busy.record_in(live, "/other.md", 1);
  EXPECT_TRUE(hand(path));
  ASSERT_EQ(busy.requests().size(), 1u);
  EXPECT_TRUE(busy.requests()[0].starts_with("/_tabs/open "));
}

// A start that still held the start turn when this one gave up waiting has no window up: it is
// handed nothing, and this start opens the document itself.
TEST_F(HandoffFixture, AStartPassedOverWhileUnderWayIsHandedNothing) {
  const fs::path path = document("Waited.md");
  StubInstance starting(200, tabs_answer(true, "/other.md"));
  starting.record_in(live, "/other.md", 1);
  // The passed-over pid equals the one record_in writes, and that alone rules the stub out: its
  // tabs answer would otherwise make it a taker.
  EXPECT_FALSE(handoff_for_document({.live_folder = live, .passed_over = ::getppid()}, {.path = path}, false, {}));
  EXPECT_TRUE(starting.requests().empty());
}

TEST_F(HandoffFixture, AnInstanceThatIsGoneLosesItsRecordAndTheStartTakesTheDocument) {
  const fs::path path = document("Mine.md");
  std::uint16_t closed_port = 0;
  {
    // Leaving this scope closes the server but keeps the record file. The recorded pid is still
    // alive, so the instance can be found gone only by its port no longer answering.
    StubInstance gone(200, tabs_answer(true, path.string()));
    gone.record_in(live, path.string(), 1);
    closed_port = gone.port();
  }
  EXPECT_FALSE(hand(path));
  EXPECT_FALSE(fs::exists(instance_record_path(live, closed_port)));
  EXPECT_TRUE(claim_document(path)) << "this process holds the document now";
  EXPECT_FALSE(acquire_file_mutex(fs::path(documents.path() / "MINE.MD"))) << "case does not matter";
}

TEST_F(HandoffFixture, WithoutADocumentTheLatestTabInstanceWithAWindowComesForward) {
  // The records pile up: by the last call the two unsuitable instances are still listed with later
  // activity, 9 and 8 against 1, and have to be skipped.
  StubInstance no_tabs(200, tabs_answer(false, "/a.md"));
  no_tabs.record_in(live, "/a.md", 9);
  EXPECT_FALSE(handoff_without_document({.live_folder = live}));
  StubInstance no_window(200, tabs_answer(true, "/b.md"));
  no_window.record_in(live, "/b.md", 8, 0);
  EXPECT_FALSE(handoff_without_document({.live_folder = live}));
  StubInstance with_tabs(200, tabs_answer(true, "/c.md"));
  with_tabs.record_in(live, "/c.md", 1);
  EXPECT_TRUE(handoff_without_document({.live_folder = live}));
}

}  // namespace
}  // namespace quelto
