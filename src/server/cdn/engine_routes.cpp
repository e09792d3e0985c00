/*
 * Serves the cached engine files to pages and lets them query, download and dismiss engines. Small
 * factories (cached, status, download, param_file) each turn an id, a path function or a serve
 * function into a Handler, and the two bind functions at the end attach the results to routes.
 * Work that touches files or the configuration goes to the blocking pool, downloads run as long
 * waits, and progress is answered directly from a snapshot. Handlers keep string views and, for
 * downloads, a reference to the runtime, so the views must refer to lasting text such as literals
 * and the runtime must outlive the router.
 */
#include "server/cdn/engine_routes.h"

#include <nlohmann/json.hpp>

#include "config/config_transaction.h"
#include "config/paths.h"
#include "engine_progress/engine_progress.h"
#include "engines/engine_cache.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_dismissal.h"
#include "engines/multi_download.h"
#include "engines/single_download.h"
#include "json/json.h"
#include "server/cached_file.h"
#include "server/katex/katex_font_route.h"
#include "server/plugins/plugin_engine_files.h"
#include "server/typed_handler.h"

namespace quelto {

namespace {

// Takes a function instead of a path, so the path is worked out anew for each request and on the
// pool thread. The parameter is a plain function pointer, which means that a lambda passed here
// cannot capture anything.
Handler cached(Runtime& runtime, std::filesystem::path (*path)(), CachedFile file) {
  return on_blocking_pool(runtime, [path, file](Request&&, Reply reply) { reply(serve_cached_file(path(), file)); });
}

std::filesystem::path in_highlight(std::string_view name) { return highlight_dir() / name; }
std::filesystem::path in_katex(std::string_view name) { return katex_dir() / name; }

// `id` is captured as a view, not copied, so callers must pass text that lives as long as the
// handler; the calls here pass literals.
Handler status(Runtime& runtime, std::string_view id) {
  return on_blocking_pool(runtime, [id](Request&&, Reply reply) {
    const nlohmann::json body{{"cached", engine_is_cached(id)}, {"dismissed", is_engine_dismissed(id)}};
    reply(Response::json(200, body.dump()));
  });
}

// The download waits on mirrors: it runs as a long wait, never on the blocking pool. The query
// parameter "refresh" fetches the files already cached again, so a damaged cache can be repaired.
template <class Download>
Handler download(Runtime& runtime, Download run) {
  // The reply is moved into the spawned task, because the answer is ready only long after this
  // handler has returned.
  return [&runtime, run](Request&& request, Reply reply) {
    // Only the presence of the parameter counts, so "?refresh=0" replaces the cached files just as
    // "?refresh" does.
    const CachedFiles cached = request.query.contains("refresh") ? CachedFiles::replace : CachedFiles::skip;
    runtime.spawn_long_wait([run, cached, reply = std::move(reply)] {
      EngineReply answer = run(cached);
      reply(Response::json(answer.status, std::move(answer.body)));
    });
  };
}

// A single-file engine is fetched whole on every download.
EngineReply download_mermaid(CachedFiles) { return download_engine(mermaid_descriptor()); }
// The unnamed parameter is unused and is there so that the function fits the call run(cached) in
// download.
EngineReply download_pele(CachedFiles) { return download_engine(pele_descriptor()); }

Handler param_file(Runtime& runtime, std::string_view param, Response (*serve)(std::string_view)) {
  return on_blocking_pool(runtime, [param, serve](Request&& request, Reply reply) {
    const auto found = request.params.find(std::string(param));
    // A missing parameter reaches `serve` as an empty name. The view otherwise points into the
    // request, which stays alive during this call.
    reply(serve(found == request.params.end() ? std::string_view() : std::string_view(found->second)));
  });
}

Handler engines_status(Runtime& runtime) {
  return on_blocking_pool(runtime, [](Request&&, Reply reply) {
    // Made an array explicitly, because a default nlohmann value is null and would be sent as null
    // instead of [] if no id were listed.
    nlohmann::json engines = nlohmann::json::array();
    for (std::string_view id : kEngineIds)
      engines.push_back({{"cached", engine_is_cached(id)}, {"dismissed", is_engine_dismissed(id)}, {"id", id}});
    reply(Response::json(200, nlohmann::json{{"engines", std::move(engines)}}.dump()));
  });
}

Response engines_progress() {
  // Starts as an object so that an empty snapshot is sent as {} and not as null; each entry is
  // keyed by its engine id.
  nlohmann::json engines = nlohmann::json::object();
  for (const auto& [id, entry] : engine_progress_snapshot()) {
    engines[id] = {{"error", entry.error},
                   {"file", entry.file},
                   {"file_count", entry.file_count},
                   {"file_index", entry.file_index},
                   {"phase", engine_phase_name(entry.phase)},
                   {"received", entry.received},
                   {"total", entry.total}};
  }
  return Response::json(200, nlohmann::json{{"engines", std::move(engines)}}.dump());
}

// An empty error means success. Failures are sent with status 200 as well, so the caller has to
// look at "ok" and not at the status.
Response dismiss_reply(std::string_view error) {
  const nlohmann::json body =
      error.empty() ? nlohmann::json{{"ok", true}} : nlohmann::json{{"ok", false}, {"error", error}};
  return Response::json(200, body.dump());
}

Handler dismiss_engine(Runtime& runtime) {
  return on_blocking_pool(runtime, [](Request&& request, Reply reply) {
    auto parsed = json::parse_value(request.body);
    if (!parsed) return reply(dismiss_reply("invalid json"));
    std::string id;
    // Dismissing is the default: {"engine": "mermaid"} dismisses, and only a literal false for
    // "dismissed" undoes it. A 0, a null or the string "false" is not equal to false in this
    // comparison and still dismisses.
    bool dismissed = true;
    // Valid JSON of another type, or an "engine" that is no string, leaves `id` empty and goes on
    // to the id check. Testing is_string first matters, as get<std::string> throws on other types.
    if (parsed->is_object()) {
      if (auto engine = parsed->find("engine"); engine != parsed->end() && engine->is_string())
        id = engine->get<std::string>();
      if (auto flag = parsed->find("dismissed"); flag != parsed->end() && *flag == false) dismissed = false;
    }
    if (!is_dismissable_engine_id(id)) return reply(dismiss_reply("unknown engine"));
    auto saved = update_config([&](AppConfig& config) { set_engine_dismissed(id, dismissed, config); });
    // The view of the error text is borrowed from `saved`; dismiss_reply copies it into the body
    // before `saved` goes away.
    reply(dismiss_reply(saved ? std::string_view() : std::string_view(saved.error())));
  });
}

void bind_single_file_engines(Router& router, Runtime& runtime) {
  // "no-cache" lets a browser keep its copy but makes it ask again before each use, so a newly
  // downloaded file is picked up on the next load.
  router.bind("GET", "/_static/mermaid.min.js",
              cached(runtime, &mermaid_path, {kJavaScriptType, "no-cache", "mermaid not cached"}));
  router.bind("GET", "/_mermaid/status", status(runtime, "mermaid"));
  router.bind("POST", "/_mermaid/download", download(runtime, &download_mermaid));
  router.bind("GET", "/_static/pele.min.js",
              cached(runtime, &pele_path, {kJavaScriptType, "no-cache", "pele not cached"}));
  router.bind("GET", "/_pele/status", status(runtime, "pele"));
  router.bind("POST", "/_pele/download", download(runtime, &download_pele));
}

// These files carry kDayCache, 86400 seconds or 24 hours, so a browser may go on using its old
// copy for up to a day after the cache on disk was refreshed.
void bind_katex_files(Router& router, Runtime& runtime) {
  router.bind(
      "GET", "/_static/katex.min.js",
      cached(runtime, [] { return in_katex("katex.min.js"); }, {kJavaScriptType, kDayCache, "katex.js not cached"}));
  router.bind("GET", "/_static/katex.min.css",
              cached(runtime, [] { return in_katex("katex.min.css"); }, {kCssType, kDayCache, "katex css not cached"}));
  router.bind("GET", "/_static/katex/fonts/:font", param_file(runtime, "font", &serve_katex_font));
}

}  // namespace

void bind_engine_routes(Router& router, Runtime& runtime) {
  bind_single_file_engines(router, runtime);
  bind_katex_files(router, runtime);
  router.bind("GET", "/_katex/status", status(runtime, "katex"));
  // download_katex also needs the runtime, so this lambda adapts it to the single argument that
  // download passes; the template takes a closure as readily as a function pointer.
  router.bind("POST", "/_katex/download", download(runtime, [&runtime](CachedFiles cached) { return download_katex(runtime, cached); }));
  router.bind("GET", "/_static/markmap/:file", param_file(runtime, "file", &serve_markmap_file));
  router.bind("GET", "/_markmap/status", status(runtime, "markmap"));
  router.bind("POST", "/_markmap/download", download(runtime, &download_markmap));
  router.bind("GET", "/_static/visimer/:file", param_file(runtime, "file", &serve_visimer_file));
  router.bind("GET", "/_visimer/status", status(runtime, "visimer"));
  router.bind("POST", "/_visimer/download", download(runtime, &download_visimer));
  router.bind("GET", "/_static/highlight.min.js",
              cached(runtime, [] { return in_highlight("highlight.min.js"); },
                     {kJavaScriptType, kDayCache, "highlight.js not cached"}));
  // The file on disk has another name than the route: this address gives the github.min.css style
  // and the dark one below github-dark.min.css. Pages depend on the route names, so a different
  // style needs a change only in the file name.
  router.bind("GET", "/_static/highlight.min.css",
              cached(runtime, [] { return in_highlight("github.min.css"); },
                     {kCssType, kDayCache, "highlight css not cached"}));
  router.bind("GET", "/_static/highlight-dark.min.css",
              cached(runtime, [] { return in_highlight("github-dark.min.css"); },
                     {kCssType, kDayCache, "highlight dark css not cached"}));
  router.bind("GET", "/_highlight/status", status(runtime, "highlight"));
  router.bind("POST", "/_highlight/download", download(runtime, &download_highlight));
  router.bind("POST", "/_engine/dismiss", dismiss_engine(runtime));
  // Runs without on_blocking_pool, unlike the status routes, so engines_progress should stay quick
  // and free of file access.
  router.bind("GET", "/_engines/progress", [](Request&&, Reply reply) { reply(engines_progress()); });
  router.bind("GET", "/_engines", engines_status(runtime));
}

// A subset for the welcome page, built from the same helpers as the main router: the mermaid and
// pele files with their status and download routes, but for KaTeX only the files.
void bind_welcome_engine_routes(Router& router, Runtime& runtime) {
  bind_single_file_engines(router, runtime);
  bind_katex_files(router, runtime);
}

}  // namespace quelto
