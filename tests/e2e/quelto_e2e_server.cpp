// The real local server on 127.0.0.1 with one document tab, for the browser tests.
//
//   quelto_e2e_server FILE.md
//
// Prints {"port":N,"token":"…","tab":ID} on one line, then serves until stdin closes. Commands on
// stdin, one per line, each answered by one JSON line:
//   event TAB TEXT   sends the page event TEXT to the tab's pages      -> {"ok":true}
//   rendering TAB    marks the tab as still rendering (loading page)   -> {"ok":true}
//   render TAB       renders the tab's file again into its page        -> {"ok":true}
//   switch TAB FILE  the tab shows FILE instead, rendered              -> {"ok":true}
//   page TAB FILE    takes FILE's bytes as the tab's rendered document  -> {"ok":true}
//                    (shapes of document the render pipeline never writes)
//   tab [FILE.md]    adds a document tab, or a placeholder without one -> {"tab":ID}
//   lang CODE        makes the language current (pages assembled later) -> {"ok":true}
// Unknown commands and unknown tabs answer {"ok":false,"error":"…"}.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/app_state.h"
#include "app_state/page_events.h"
#include "config/config_file.h"
#include "ext_store/revocation_check.h"
#include "i18n/i18n.h"
#include "i18n/language.h"
#include "runtime/runtime.h"
#include "server/access_token.h"
#include "bastle_host/init_bastle.h"
#include "server/build_router.h"
#include "server/decimal.h"
#include "server/http_server.h"
#include "server/tab_lookup.h"
#include "shell/tabs/tab_probe_script.h"
#include "tab_render/render_ahead.h"
#include "text/read_text.h"

namespace {

using namespace quelto;
namespace fs = std::filesystem;

// The tab's document rendered into its page cache, as the watcher does after a change.
std::string render_tab(TabState& tab) {
  DocumentRender rendered = read_and_render(tab.md_file->copy());
  if (!rendered.html) return rendered.html.error();
  tab.html.set(std::move(*rendered.html), rendered.stamp);
  tab.mark_rendered();
  return {};
}

std::shared_ptr<TabState> add_document_tab(AppState& state, const std::string& file) {
  TabSeed seed;
  if (!file.empty()) seed.md_file = fs::weakly_canonical(file);
  auto tab = std::make_shared<TabState>(state.take_tab_id(), std::move(seed));
  state.tabs.write([&](TabList& tabs) { tabs.push_back(tab); });
  return tab;
}

void answer(const nlohmann::ordered_json& line) { std::cout << line.dump() << std::endl; }

void answer_done(const std::string& error) {
  answer(error.empty() ? nlohmann::ordered_json{{"ok", true}} : nlohmann::ordered_json{{"ok", false}, {"error", error}});
}

void run_command(AppState& state, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "tab") {
    std::string file;
    std::getline(in >> std::ws, file);
    auto tab = add_document_tab(state, file);
    const std::string error = file.empty() ? "" : render_tab(*tab);
    if (!error.empty()) return answer_done(error);
    return answer({{"tab", tab->id}});
  }
  // The watch a tab switch keeps on the incoming page for changes, as the shell runs it there.
  if (command == "dom-clock") return answer({{"ok", true}, {"script", dom_clock_script()}});
  if (command == "lang") {
    std::string code;
    in >> code;
    const auto language = parse_lang_code(code);
    if (!language) return answer_done("unknown language " + code);
    set_language(*language);
    return answer_done("");
  }
  std::string id_text;
  in >> id_text;
  const auto id = parse_decimal_u64(id_text);
  auto tab = id ? tab_by_id(state, *id) : nullptr;
  if (!tab) return answer_done("no tab " + id_text);
  if (command == "event") {
    std::string text;
    std::getline(in >> std::ws, text);
    broadcast_event(*tab, text);
    return answer_done("");
  }
  if (command == "rendering") {
    tab->rendered = false;
    return answer_done("");
  }
  if (command == "render") return answer_done(render_tab(*tab));
  if (command == "switch") {
    std::string file;
    std::getline(in >> std::ws, file);
    tab->md_file->write([&](fs::path& md_file) { md_file = fs::weakly_canonical(file); });
    return answer_done(render_tab(*tab));
  }
  if (command == "page") {
    std::string file;
    std::getline(in >> std::ws, file);
    auto bytes = read_file_bytes(file);
    if (!bytes) return answer_done(bytes.error());
    tab->html.set(std::move(*bytes));
    tab->mark_rendered();
    return answer_done("");
  }
  answer_done("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quelto_e2e_server FILE.md\n", stderr);
    return 2;
  }
  set_language(system_language());
  init_bastle();  // the page's update, tools and feedback views ask the support library's routes
  // The tab strip as the user's configuration asks for it at start-up, as the program has it.
  auto state = std::make_shared<AppState>(make_access_token(),
                                          WindowFlags{.tabs_enabled = load_config().ui.tabs_enabled.value_or(false)});
  auto first = add_document_tab(*state, argv[1]);
  if (const std::string error = render_tab(*first); !error.empty()) {
    std::fprintf(stderr, "cannot render %s: %s\n", argv[1], error.c_str());
    return 1;
  }

  Runtime runtime;
  auto server = HttpServer::start(runtime, ServerSetup{build_router(state, runtime), state->token, state}, 0);
  if (!server) {
    std::fprintf(stderr, "cannot start the server: %s\n", server.error().c_str());
    return 1;
  }
  state->server_port = (*server)->port();
  start_plugin_revocation_check();  // as the application does once its server is up
  answer({{"port", (*server)->port()}, {"token", state->token}, {"tab", first->id}});

  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty()) run_command(*state, line);
  }
  return 0;
}
