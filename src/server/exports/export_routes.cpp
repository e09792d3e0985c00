/*
 * Turns each export request into bytes and a document path, then hands both to `run_export`, which
 * shows the dialog and writes the file in a long wait and answers through `export_reply`. Text,
 * CSV and image bytes are ready before that job starts. The HTML export first waits for the tab's
 * rendering and builds its page on the blocking pool. The handlers and their jobs hold the runtime
 * by reference, so it must outlive them.
 */
#include "server/exports/export_routes.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <system_error>

#include "runtime/blocking_job.h"
#include "server/bodies/edit_bodies.h"
#include "server/exports/csv_export.h"
#include "server/exports/html_export.h"
#include "server/exports/png_data.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "server/typed_handler.h"
#include "strings/utf8.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// The reply to an export's end; `saved` adds what a written file reports besides its path.
template <class Saved>
Response export_reply(const ExportOutcome& outcome, Saved saved) {
  // The order of the checks matters: an outcome may be dereferenced only once it is known to hold
  // no error, and its path only once the dialog is known to have given one. A closed dialog is no
  // failure and answers 200.
  if (!outcome) return json_answer(500, {{"error", outcome.error()}, {"ok", false}});
  if (!*outcome) return Response::json(200, R"({"cancelled":true,"ok":true})");
  nlohmann::json answer = {{"ok", true}, {"path", path_text(**outcome)}};
  // Reached only for a written file, so a callback may look at the file under this path.
  saved(**outcome, answer);
  return json_answer(200, answer);
}

// Runs the export's dialog and write as a long wait and answers with its outcome.
template <class Work, class Saved>
void run_export(Runtime& runtime, Work work, Reply reply, Saved saved) {
  // The work runs inside the job and its outcome goes to the second function, which sends the one
  // reply of this export.
  run_long_wait_job(
      runtime,
      [work = std::move(work)]() -> ExportOutcome {
        // An exception becomes an ordinary failed outcome here, so the client still gets a 500
        // reply with its message.
        try {
          return work();
        } catch (const std::exception& error) {
          return export_job_failure(error.what());
        }
      },
      [reply = std::move(reply), saved = std::move(saved)](const ExportOutcome& outcome) {
        reply(export_reply(outcome, saved));
      });
}

// For exports whose answer needs no more than the path.
const auto kPathOnly = [](const fs::path&, nlohmann::json&) {};

// Copies the path out while the request is being handled, so the later job works with the document
// the tab had at that moment.
fs::path tab_document(const AppState& state, const Request& request) {
  return tab_from_header(state, request.headers)->md_file->copy();
}

// A body's bytes (`bytes_of` it) written where the writer chooses, the answer naming the path.
template <class Body, class BytesOf>
Handler chosen_file_handler(std::shared_ptr<AppState> state, Runtime& runtime, SaveDialog dialog,
                            const ExportFileType& type, BytesOf bytes_of) {
  // `type` is captured by reference and used long after this call, so it must be an object that
  // lives as long as the handler, such as the constants of save_dialog.h. A temporary would
  // dangle.
  return with_body<Body>([state = std::move(state), &runtime, dialog = std::move(dialog), &type, bytes_of](
                             Request&& request, Body body, Reply reply) {
    // The captures are evaluated here, before the job starts: the body is converted to bytes and
    // the document looked up first, and the dialog opens afterwards.
    run_export(
        runtime,
        [dialog, document = tab_document(*state, request), &type, bytes = bytes_of(std::move(body))] {
          return save_export(dialog, document, type, bytes);
        },
        std::move(reply), kPathOnly);
  });
}

Handler export_csv_handler(std::shared_ptr<AppState> state, Runtime& runtime, SaveDialog dialog) {
  return chosen_file_handler<ExportCsvRequest>(std::move(state), runtime, std::move(dialog), kCsvFile,
                                               [](ExportCsvRequest body) { return csv_bytes(body.rows); });
}

// An editor's text that could not be saved to its document, written elsewhere as sent.
Handler export_text_handler(std::shared_ptr<AppState> state, Runtime& runtime, SaveDialog dialog) {
  return chosen_file_handler<ExportTextRequest>(std::move(state), runtime, std::move(dialog), kMarkdownFile,
                                                [](ExportTextRequest body) { return std::move(body.content); });
}

Handler export_image_handler(std::shared_ptr<AppState> state, Runtime& runtime, SaveDialog dialog) {
  return with_body<ExportImageRequest>([state = std::move(state), &runtime, dialog = std::move(dialog)](
                                           Request&& request, ExportImageRequest body, Reply reply) {
    // Bad image data is the request's fault and is answered with 400 at once, whereas a failure in
    // the job becomes a 500 in `export_reply`.
    auto png = png_from_data(body.data);
    if (!png) {
      reply(json_answer(400, {{"error", png.error()}, {"ok", false}}));
      return;
    }
    run_export(
        runtime,
        [dialog, document = tab_document(*state, request), bytes = std::move(*png)] {
          return save_export(dialog, document, kPngFile, bytes);
        },
        std::move(reply), [width = body.width, height = body.height](const fs::path&, nlohmann::json& answer) {
          // The size is echoed from the request body, not measured from the PNG.
          answer["width"] = width;
          answer["height"] = height;
        });
  });
}

Handler export_html_handler(std::shared_ptr<AppState> state, Runtime& runtime, SaveDialog dialog) {
  return with_optional_body<ExportPrefs>([state = std::move(state), &runtime, dialog = std::move(dialog)](
                                             Request&& request, std::optional<ExportPrefs> prefs, Reply reply) {
    const auto tab = tab_from_header(*state, request.headers);
    // A page shown from a large document's beginning exports the whole document, once it is rendered.
    tab->when_rendered([&runtime, dialog, tab, prefs = std::move(prefs), reply = std::move(reply)]() mutable {
      // The rendered text is shared, never changed in place: holding it is the copy.
      auto html = tab->html.get();
      // Read in the same callback as the HTML, after rendering, so that the page's images and the
      // proposed file name come from the document the tab holds then.
      fs::path document = tab->md_file->copy();
      // Reading images and settings is short blocking work; only the dialog waits on the person.
      runtime.spawn_blocking([&runtime, dialog, html = std::move(html), document = std::move(document),
                              prefs = std::move(prefs), reply = std::move(reply)]() mutable {
        // Declared outside the try block because the finished page is moved into the next job.
        std::string page;
        try {
          page = html_export_page(*html, document, prefs);
        } catch (const std::exception& error) {
          // `run_export` catches only what its own work throws, so a failure to build the page is
          // answered here. The return matters: `reply` has been moved into this task and must be
          // used once, either here or by `run_export`.
          reply(export_reply(export_job_failure(error.what()), kPathOnly));
          return;
        }
        run_export(
            runtime,
            [dialog, document = std::move(document), page = std::move(page)] {
              return save_export(dialog, document, kHtmlFile, page);
            },
            std::move(reply), [](const fs::path& written, nlohmann::json& answer) {
              // The file is already written at this point, so a failed size query must not turn
              // the export into an error. The error-code overload does not throw for it, and the
              // size is then reported as 0.
              std::error_code error;
              const auto size = fs::file_size(written, error);
              answer["size_bytes"] = error ? std::uintmax_t{0} : size;
            });
      });
    });
  });
}

}  // namespace

void bind_export_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime, SaveDialog dialog) {
  // The first three handlers get copies of the dialog and the last one takes it by move. A route
  // added after the move would receive an emptied function.
  router.bind("POST", "/_export_csv", export_csv_handler(state, runtime, dialog));
  router.bind("POST", "/_export_md", export_text_handler(state, runtime, dialog));
  router.bind("POST", "/_export_image", export_image_handler(state, runtime, dialog));
  router.bind("POST", "/_export_html", export_html_handler(state, runtime, std::move(dialog)));
}

}  // namespace quelto
