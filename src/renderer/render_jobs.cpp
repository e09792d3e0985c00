/*
 * Packs text reading and line-range rendering as blocking jobs whose results go to the caller's
 * callback.
 */
#include "renderer/render_jobs.h"

#include "runtime/blocking_job.h"
#include "text/read_text.h"

namespace quelto {

void read_text_job(Runtime& runtime, std::filesystem::path path,
                   std::function<void(std::expected<std::string, std::string>)> done) {
  run_blocking_job(runtime, [path = std::move(path)] { return read_text_fallback(path); }, std::move(done));
}

void render_line_range_job(Runtime& runtime, std::string text, std::optional<std::uint64_t> start,
                           std::optional<std::uint64_t> end, std::function<void(RenderResult)> done) {
  // The closure owns the moved text, so the job does not depend on a parameter that ends with this
  // call.
  run_blocking_job(
      runtime, [text = std::move(text), start, end] { return render_line_range(text, start, end); }, std::move(done));
}

}  // namespace quelto
