/*
 * Walks one progress entry through a whole download and checks it after each step. The entries are
 * shared state kept by id, so the order of the calls matters and each expectation rests on the
 * steps before it.
 */
#include "engine_progress/engine_progress.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

// at() throws for an id without an entry, which ends the test.
EngineProgress entry(std::string_view id) { return engine_progress_snapshot().at(std::string(id)); }

TEST(EngineProgress, EntriesFollowTheDownloadSteps) {
  EXPECT_FALSE(engine_progress_snapshot().contains("progress-test-never"));

  // Leaves an old error behind so that begin has something to clear.
  engine_progress_fail("progress-test", "old failure");
  engine_progress_begin("progress-test", 3);
  EXPECT_EQ(entry("progress-test").error, "");
  EXPECT_EQ(entry("progress-test").file_count, 3u);
  EXPECT_EQ(entry("progress-test").phase, EnginePhase::connecting);

  engine_progress_file_present("progress-test", "a.js", 1);
  EXPECT_EQ(entry("progress-test").received, 1u);
  EXPECT_EQ(entry("progress-test").total, 1u);
  EXPECT_EQ(entry("progress-test").phase,
            EnginePhase::connecting);  // a skipped file keeps the phase

  engine_progress_fetch_start("progress-test", "b.js", 2);
  engine_progress_accepted("progress-test", 0);  // no declared length
  engine_progress_chunk("progress-test", 4000);
  engine_progress_chunk("progress-test", 96);
  // The chunks add up to 4000 + 96 = 4096; the 1 received for a.js is not carried over.
  EngineProgress middle = entry("progress-test");
  EXPECT_EQ(middle.file, "b.js");
  EXPECT_EQ(middle.file_index, 2u);
  EXPECT_EQ(middle.phase, EnginePhase::downloading);
  EXPECT_EQ(middle.received, 4096u);
  EXPECT_EQ(middle.total, 0u);

  engine_progress_writing("progress-test");
  EXPECT_EQ(engine_phase_name(entry("progress-test").phase), "writing");
  engine_progress_done("progress-test");
  EngineProgress done = entry("progress-test");
  EXPECT_EQ(done.phase, EnginePhase::done);
  // Finishing moves the index to the file count, though only two files were named, and the unknown
  // total becomes the 4096 bytes received.
  EXPECT_EQ(done.file_index, 3u);
  EXPECT_EQ(done.total, 4096u);

  // A failure replaces even a finished state.
  engine_progress_fail("progress-test", "下载失败: x");
  EXPECT_EQ(entry("progress-test").error, "下载失败: x");
  EXPECT_EQ(engine_phase_name(entry("progress-test").phase), "error");
}

}  // namespace
}  // namespace quelto
