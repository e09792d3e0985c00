// The DevTools client against a scripted stand-in browser on the same pipe, so that answers can come
// late, refused or never.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/web_view/devtools_client.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;

// Answers every command at once, except "Test.refuse" (an error with data), "Test.hold", whose
// answer comes only right before the answer to the next "Test.release", and two that take about
// three seconds: "Test.busy" works the processor meanwhile and says nothing, "Test.chatty" only sends
// events meanwhile and waits between them.
constexpr const char* stand_in_browser = R"(
held=
while IFS= read -r -d '' command <&3; do
  id=${command#*\"id\":}
  id=${id%%[!0-9]*}
  case $command in
    *'"Test.hold"'*) held=$id ;;
    *'"Test.busy"'*)
      for ((i = 0; i < 900000; i++)); do :; done
      printf '{"id":%s,"result":{"echo":true}}\0' "$id" >&4 ;;
    *'"Test.chatty"'*)
      for ((i = 0; i < 30; i++)); do printf '{"method":"Test.tick","params":{}}\0' >&4; sleep 0.1; done
      printf '{"id":%s,"result":{"echo":true}}\0' "$id" >&4 ;;
    *'"Test.release"'*) printf '{"id":%s,"result":{"late":true}}\0{"id":%s,"result":{}}\0' "$held" "$id" >&4 ;;
    *'"Test.refuse"'*) printf '{"id":%s,"error":{"code":-32000,"message":"refused","data":"why"}}\0' "$id" >&4 ;;
    *) printf '{"id":%s,"result":{"echo":true}}\0' "$id" >&4 ;;
  esac
done
)";

std::shared_ptr<DevToolsClient> start_stand_in() {
  auto client = DevToolsClient::start("/bin/bash", {"-c", stand_in_browser}, [](std::function<void()>) {}, {});
  EXPECT_TRUE(client) << client.error();
  return client ? *client : nullptr;
}

constexpr Patience at_once{.stall = 0ms, .ceiling = 0ms};
constexpr Patience long_enough{.stall = 30s, .ceiling = 60s};
// Far less than the slow commands take, so only their progress keeps the waits going; still long
// enough that a loaded machine's scheduling delays between their signs of life stay well inside it.
constexpr Patience short_stall{.stall = 1s, .ceiling = 60s};

TEST(DevToolsClient, AnswersRefusalsAndSilenceReadTheSameThroughEitherWait) {
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  struct Case {
    const char* method;
    Patience patience;
    const char* waited_error;   // call_and_wait's error, "" when it answers
    const char* awaited_error;  // await_all's error
  };
  const Case cases[] = {
      {"Test.echo", long_enough, "", ""},
      {"Test.refuse", long_enough, "refused: why", "Test.refuse: refused: why"},
      {"Test.hold", at_once, "Test.hold got no answer in time", "Test.hold got no answer in time"},
      // A browser that works at a command, or keeps talking, is waited for however long it takes.
      {"Test.busy", short_stall, "", ""},
      {"Test.chatty", short_stall, "", ""},
      // One that says nothing and does nothing is stuck.
      {"Test.hold", short_stall, "Test.hold got no answer: the browser did nothing for 1 s",
       "Test.hold got no answer: the browser did nothing for 1 s"},
  };
  for (const auto& [method, patience, waited_error, awaited_error] : cases) {
    SCOPED_TRACE(method);
    const auto waited = client->call_and_wait(method, DevToolsClient::Json::object(), "", patience);
    EXPECT_EQ(waited ? "" : waited.error(), waited_error);
    if (waited) {
      EXPECT_EQ(waited->value("echo", false), true);
    }
    const auto awaited =
        client->await_all({client->call_deferred(method, DevToolsClient::Json::object(), "")}, patience);
    EXPECT_EQ(awaited ? "" : awaited.error(), awaited_error);
  }
}

TEST(DevToolsClient, CommandsGivenUpAtTheirDeadlineIgnoreTheirLateAnswers) {
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  const std::vector<DevToolsClient::DeferredAnswer> held{
      client->call_deferred("Test.hold", DevToolsClient::Json::object(), ""),
      client->call_deferred("Test.hold", DevToolsClient::Json::object(), "")};
  const auto awaited = client->await_all(held, at_once);
  EXPECT_EQ(awaited ? "" : awaited.error(), "Test.hold got no answer in time");
  // The stand-in answers the last hold before the release, so that late answer has been read by now.
  ASSERT_TRUE(client->call_and_wait("Test.release", DevToolsClient::Json::object(), "", long_enough));
  for (const auto& command : held) {
    ASSERT_EQ(command.answer.wait_for(0s), std::future_status::ready);
    const auto& answer = command.answer.get();
    EXPECT_EQ(answer ? answer->dump() : answer.error(), "no answer in time");
  }
}

// A browser that gives up at its start says why only on its standard error: the failure carries the
// end of it, however much came before.
TEST(DevToolsClient, ABrowserEndingAtItsStartIsReportedWithItsLastErrorOutput) {
  constexpr const char* gives_up = R"(
read -r -d '' command <&3
echo "early noise that scrolls away" >&2
for ((i = 0; i < 400; i++)); do echo "line $i of chatter that fills the tail several times over" >&2; done
printf 'Missing X server or $DISPLAY\n' >&2
exit 1
)";
  auto client = DevToolsClient::start("/bin/bash", {"-c", gives_up}, [](std::function<void()>) {}, {});
  ASSERT_TRUE(client) << client.error();
  const auto version =
      (*client)->await_all({(*client)->call_deferred("Browser.getVersion", DevToolsClient::Json::object(), "")}, long_enough);
  ASSERT_FALSE(version);
  const std::string& error = version.error();
  EXPECT_TRUE(error.starts_with("Browser.getVersion: the browser exited with code 1; its last error output:\nline "))
      << error;
  EXPECT_TRUE(error.ends_with("chatter that fills the tail several times over\nMissing X server or $DISPLAY")) << error;
  EXPECT_EQ(error.find("early noise"), std::string::npos);
  EXPECT_LT(error.size(), 4200u);
}

}  // namespace
}  // namespace quelto::platform
