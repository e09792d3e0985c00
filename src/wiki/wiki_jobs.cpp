/*
 * Both functions move their arguments into a closure that owns them and give it to
 * run_blocking_job together with `done`, which is handed on as it came.
 */
#include "wiki/wiki_jobs.h"

#include "runtime/blocking_job.h"
#include "wiki/wiki_queries.h"

namespace quelto {

void wiki_backlinks_job(Runtime& runtime, std::filesystem::path vault, std::optional<std::filesystem::path> current,
                        std::function<void(nlohmann::json)> done) {
  // Capturing by move keeps the paths alive after this call has returned, when the closure may
  // still be waiting to run.
  run_blocking_job(
      runtime, [vault = std::move(vault), current = std::move(current)] { return wiki_graph_snapshot(vault, current); },
      std::move(done));
}

void wiki_suggest_job(Runtime& runtime, std::filesystem::path vault, std::filesystem::path from, std::string query,
                      std::uint64_t limit, std::function<void(nlohmann::json)> done) {
  run_blocking_job(
      runtime,
      [vault = std::move(vault), from = std::move(from), query = std::move(query), limit] {
        return wiki_suggest(vault, from, query, limit);
      },
      std::move(done));
}

}  // namespace quelto
