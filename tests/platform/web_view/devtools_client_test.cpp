// The DevTools client against a scripted stand-in browser on the same pipe, so that answers can come
// late, refused or never.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/web_view/devtools_client.h"

namespace quelto::platform {
namespace {

using namespace std::chrono_literals;

// Answers every command at once, except "Test.refuse" (an error with data) and "Test.hold", whose
// answer comes only right before the answer to the next "Test.release".
constexpr const char* stand_in_browser = R"(
held=
while IFS= read -r -d '' command <&3; do
  id=${command#*\"id\":}
  id=${id%%[!0-9]*}
  case $command in
    *'"Test.hold"'*) held=$id ;;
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

TEST(DevToolsClient, AnswersRefusalsAndSilenceReadTheSameThroughEitherWait) {
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  struct Case {
    const char* method;
    std::chrono::milliseconds timeout;  // none for a command that is never answered
    const char* waited_error;           // call_and_wait's error, "" when it answers
    const char* awaited_error;          // await_all's error
  };
  const Case cases[] = {
      {"Test.echo", 30s, "", ""},
      {"Test.refuse", 30s, "refused: why", "Test.refuse: refused: why"},
      {"Test.hold", 0ms, "Test.hold got no answer in time", "Test.hold got no answer in time"},
  };
  for (const auto& [method, timeout, waited_error, awaited_error] : cases) {
    SCOPED_TRACE(method);
    const auto waited = client->call_and_wait(method, DevToolsClient::Json::object(), "", timeout);
    EXPECT_EQ(waited ? "" : waited.error(), waited_error);
    if (waited) {
      EXPECT_EQ(waited->value("echo", false), true);
    }
    const auto awaited = client->await_all({client->call_deferred(method, DevToolsClient::Json::object(), "")},
                                           std::chrono::steady_clock::now() + timeout);
    EXPECT_EQ(awaited ? "" : awaited.error(), awaited_error);
  }
}

TEST(DevToolsClient, CommandsGivenUpAtTheirDeadlineIgnoreTheirLateAnswers) {
  auto client = start_stand_in();
  ASSERT_TRUE(client);
  const std::vector<DevToolsClient::DeferredAnswer> held{
      client->call_deferred("Test.hold", DevToolsClient::Json::object(), ""),
      client->call_deferred("Test.hold", DevToolsClient::Json::object(), "")};
  const auto awaited = client->await_all(held, std::chrono::steady_clock::now());
  EXPECT_EQ(awaited ? "" : awaited.error(), "Test.hold got no answer in time");
  // The stand-in answers the last hold before the release, so that late answer has been read by now.
  ASSERT_TRUE(client->call_and_wait("Test.release", DevToolsClient::Json::object(), "", 30s));
  for (const auto& command : held) {
    ASSERT_EQ(command.answer.wait_for(0s), std::future_status::ready);
    const auto& answer = command.answer.get();
    EXPECT_EQ(answer ? answer->dump() : answer.error(), "no answer in time");
  }
}

}  // namespace
}  // namespace quelto::platform
