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

TEST(RecordingQueue, QueuedJobsFinishBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child is this binary run again, so the name cannot carry a process id.
  const auto marker = std::filesystem::temp_directory_path() / "quelto-recording-queue-exit-test";
  std::filesystem::remove(marker);
  EXPECT_EXIT(
      {
        post_recording([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        post_recording([&marker] { std::ofstream(marker) << "kept"; });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
}

TEST(RecordingQueue, FinishedJobsSurviveAnExitWithoutDestructors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto marker = std::filesystem::temp_directory_path() / "quelto-recording-queue-finish-test";
  std::filesystem::remove(marker);
  EXPECT_EXIT(
      {
        post_recording([] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
        post_recording([&marker] { std::ofstream(marker) << "kept"; });
        finish_recordings();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
}

}  // namespace
}  // namespace quelto
