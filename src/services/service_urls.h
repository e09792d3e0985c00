#pragma once
// Addresses of the maker's outside services, and how long a mirror may dawdle. Each is a setting: an
// environment variable with its default here, so tests and builds point them elsewhere without a code
// change.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

// The maker's website (QUELTO_SITE_URL), without a trailing "/".
std::string site_url();

// The change-log page shown from the about box: the site's "/changelog".
std::string changelog_url();

// The base address of the link-slot service of the outline (QUELTO_LINK_SLOT_URL); empty, the
// default, means no service: the page then shows no slots.
std::string link_slot_base();

// The product's release downloads on the code-hosting service (QUELTO_RELEASES_URL), ending in
// "/releases/download/": the second place an installer may come from.
std::string releases_download_base();

// The feedback service's device API (QUELTO_FEEDBACK_URL), without a trailing "/".
std::string feedback_base();

// The key that signs feedback requests (QUELTO_FEEDBACK_KEY); empty when unset. Never log it.
std::string feedback_signing_key();

// Where the browser runtime that web views need can be had (QUELTO_WEBVIEW_RUNTIME_URL): by default
// Debian's page of its chromium package.
std::string webview_runtime_download_url();

// The three public content-delivery mirrors that engine files come from (QUELTO_MIRROR_A_URL,
// QUELTO_MIRROR_B_URL, QUELTO_MIRROR_C_URL), without a trailing "/". A serves npm packages under
// "/npm/" and GitHub trees under "/gh/"; B serves npm packages at its root; C serves libraries under
// "/ajax/libs/" and npm packages as A does.
std::string mirror_a_url();
std::string mirror_b_url();
std::string mirror_c_url();

// How long a mirror may send less than the engine downloads' speed floor before it counts as failed
// (QUELTO_MIRROR_SLOW_SECONDS, whole seconds from 1 to 3600; anything else: 30).
std::chrono::seconds mirror_slow_window();

// The extension store's index (QUELTO_EXT_STORE_URL, trimmed; when unset or blank, the site's
// "/api/plugins.json").
std::string ext_store_url();

// A companion address of the store: the index address up to its last "/", then "/" and the path;
// nothing when the index address has no "/".
std::optional<std::string> ext_store_endpoint(std::string_view path);

}  // namespace quelto
