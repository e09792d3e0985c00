#include "version_store/recording_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace quelto {
namespace {

TEST(RecordingQueue, RunsJobsInTheOrderPosted) {
  std::string order;
  std::promise<void> done;
  for (char each : std::string("abc")) post_recording([&order, each] { order += each; });
  post_recording([&done] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(order, "abc");
}

// Either way the process may end, the recordings queued before are kept: a normal exit runs the
// queue's destructor; the program's exit ends without destructors and finishes the queue first.
TEST(RecordingQueue, QueuedJobsFinishBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    void (*end)();
  } ends[] = {{"exit", [] { std::exit(0); }},
              {"finish-then-_Exit", [] {
                 finish_recordings();
                 std::_Exit(0);
               }}};
  for (const auto& way : ends) {
    SCOPED_TRACE(way.name);
    // The child is this binary run again, so the name cannot carry a process id.
    const auto marker = std::filesystem::temp_directory_path() / (std::string("quelto-recording-queue-") + way.name);
    std::filesystem::remove(marker);
    EXPECT_EXIT(
        {
          post_recording([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
          post_recording([&marker] { std::ofstream(marker) << "kept"; });
          way.end();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
  }
}

}  // namespace
}  // namespace quelto
