#pragma once
// Small helpers several routes share: the tab boot script every page carries, the answer for
// embedded scripts, and one line of text for an error and its causes.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "server/http_types.h"

namespace quelto {

// Sets window.__MD_TOKEN and window.__MD_TAB, wraps fetch so that same-origin calls carry the token
// and tab headers, and (for a tab id other than 0, in a top-level page) reports "tab-parsed" and
// "tab-ready" to the host.
// Both script elements carry the nonce slot.
std::string tab_boot_script(std::string_view token, std::uint64_t tab_id);

// 200 with the script as application/javascript and "public, max-age=0".
Response js_response(std::string text);

// The error's text, then ": " and each nested cause's text, skipping empty ones and repeats of the
// text appended last.
std::string error_chain_text(const std::exception& error);

}  // namespace quelto
