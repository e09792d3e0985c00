/*
 * Checks that jobs for files, rendering and the wiki hand their results to a callback. Each
 * callback fills a promise, and the test waits on its future before it starts the next job, so a
 * job that never answers would hang the test.
 */
#include "renderer/render_jobs.h"

#include <gtest/gtest.h>

#include <future>

#include "support/scoped_env.h"
#include "wiki/wiki_jobs.h"

namespace quelto {
namespace {

TEST(RenderJobs, ResultsArriveFromTheBlockingPool) {
  const testing::TempUserFolders folders;
  const testing::TempDir dir;
  testing::write_file(dir.path() / "a.md", "# A\n[[b]]\n");
  // Declared after the folders, the runtime is destroyed before they are.
  Runtime runtime(1, 2);

  std::promise<std::expected<std::string, std::string>> read;
  read_text_job(runtime, dir.path() / "a.md", [&](auto text) { read.set_value(std::move(text)); });
  EXPECT_EQ(read.get_future().get(), "# A\n[[b]]\n");

  std::promise<std::expected<std::string, std::string>> missing;
  read_text_job(runtime, dir.path() / "none.md", [&](auto text) { missing.set_value(std::move(text)); });
  // A failed read arrives through the same callback, as an expected without a value.
  EXPECT_FALSE(missing.get_future().get().has_value());

  std::promise<RenderResult> range;
  render_line_range_job(runtime, "# A\n\ntext\n", 3, 3, [&](RenderResult html) { range.set_value(std::move(html)); });
  const RenderResult html = range.get_future().get();
  ASSERT_TRUE(html);
  EXPECT_NE(html->find(R"(<p data-md-line="3">text</p>)"), std::string::npos) << *html;

  std::promise<nlohmann::json> graph;
  wiki_backlinks_job(runtime, dir.path(), std::nullopt, [&](nlohmann::json value) { graph.set_value(std::move(value)); });
  // The one unresolved link is [[b]] in a.md, as no b.md exists.
  EXPECT_EQ(graph.get_future().get()["stats"]["unresolved"], 1);

  std::promise<nlohmann::json> suggest;
  wiki_suggest_job(runtime, dir.path(), dir.path() / "a.md", "a", 0,
                   [&](nlohmann::json value) { suggest.set_value(std::move(value)); });
  EXPECT_EQ(suggest.get_future().get()["items"].size(), 1u);
}

}  // namespace
}  // namespace quelto
