#pragma once
// The main table's routes that answer the program's own scripts. A page may load a script by
// address from these and from nowhere else: the same origin also serves the files beside a
// document, which must never run as scripts of the page that holds the token.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelto {

std::span<const std::string_view> own_script_routes();

// The routes as script sources of a page's policy for the host it was asked for ("127.0.0.1:8858"):
// exact addresses, and a folder prefix where a route's last segment is a parameter. A host that a
// policy cannot name (the bracketed IPv6 loopback) gives none; the nonce still lets the page's
// own inline scripts run.
std::vector<std::string> own_script_sources(std::string_view host);

}  // namespace quelto
