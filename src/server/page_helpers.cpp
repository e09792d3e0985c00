#include "server/page_helpers.h"

#include <fmt/format.h>

#include "pages/script_nonce.h"

namespace quelto {

namespace {

// Same-origin string URLs get both headers; request objects and other origins pass untouched.
constexpr std::string_view kFetchWrapper =
    "(function(){var f=window.fetch;window.fetch=function(u,o){"
    "if(typeof u!=='string')return f(u,o);"
    "var same=true;try{same=new URL(u,location.href).origin===location.origin;}catch(e){}"
    "if(!same)return f(u,o);"
    "o=o||{};var h=o.headers;"
    "if(h&&typeof h.set==='function'){h.set('x-quelto-token',window.__MD_TOKEN);"
    "h.set('x-quelto-tab',String(window.__MD_TAB));}"
    "else{o.headers=Object.assign({},h,{'x-quelto-token':window.__MD_TOKEN,"
    "'x-quelto-tab':String(window.__MD_TAB)});}"
    "return f(u,o);};})();";

// "tab-parsed" once parsing is over; "tab-ready" once loaded (or 600 ms after parsing at the latest),
// after the fonts are ready or 300 ms have passed, on the next turn. Each at most once, and only from
// the tab's own page: a page of the tab inside a frame (the split editor's preview) reports nothing.
constexpr std::string_view kTabReadyScript =
    "(function(){if(!window.__MD_TAB||window!==window.top)return;"
    "function post(m){try{window.ipc.postMessage(m);}catch(e){}}"
    "var parsed=false,ready=false;"
    "function onParsed(){if(parsed)return;parsed=true;post('tab-parsed');setTimeout(onReady,600);}"
    "function onReady(){if(ready)return;ready=true;"
    "var go=function(){setTimeout(function(){post('tab-ready');},0);};"
    "try{var fonts=document.fonts;if(!fonts||!fonts.ready){go();return;}"
    "var done=false;var once=function(){if(done)return;done=true;go();};"
    "fonts.ready.then(once,once);setTimeout(once,300);}catch(e){go();}}"
    "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',onParsed);else onParsed();"
    "if(document.readyState==='complete')onReady();else window.addEventListener('load',onReady);"
    "})();";

void append_causes(const std::exception& error, std::string& text, std::string& last) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    std::string_view cause_text = cause.what();
    if (!cause_text.empty() && cause_text != last) {
      text.append(": ").append(cause_text);
      last = cause_text;
    }
    append_causes(cause, text, last);
  } catch (...) {
  }
}

}  // namespace

std::string tab_boot_script(std::string_view token, std::uint64_t tab_id) {
  const std::string_view open = script_open_tag();
  return fmt::format("{}window.__MD_TOKEN='{}';window.__MD_TAB={};{}</script>{}{}</script>", open, token, tab_id,
                     kFetchWrapper, open, kTabReadyScript);
}

Response js_response(std::string text) {
  Response response;
  response.headers.add("content-type", "application/javascript; charset=utf-8");
  response.headers.add("cache-control", "public, max-age=0");
  response.body = std::move(text);
  return response;
}

std::string error_chain_text(const std::exception& error) {
  std::string text = error.what();
  std::string last = text;
  append_causes(error, text, last);
  return text;
}

}  // namespace quelto
