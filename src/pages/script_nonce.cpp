#include "pages/script_nonce.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

#include "strings/replace.h"

namespace quelto {

namespace {

std::string random_hex(std::size_t bytes) {
  std::array<unsigned char, 32> drawn{};
  if (bytes > drawn.size() || RAND_bytes(drawn.data(), static_cast<int>(bytes)) != 1) {
    // Without randomness no page could be protected; this is an internal fault.
    std::fputs("script nonce: no random source\n", stderr);
    std::abort();
  }
  std::string hex;
  hex.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) hex += fmt::format("{:02x}", drawn[i]);
  return hex;
}

}  // namespace

// As long as a nonce, so that stamping overwrites in place; its first byte, a control character no
// rendered text starts a run of the slot with, keeps the search for it fast.
std::string_view nonce_slot() {
  static const std::string slot = "\x01" + random_hex(16).substr(1);
  return slot;
}

std::string_view script_open_tag() {
  static const std::string tag = fmt::format("<script nonce=\"{}\">", nonce_slot());
  return tag;
}

std::string script_block(std::string_view text) {
  return fmt::format("\r\n{}\r\n{}</script>\r\n", script_open_tag(), text);
}

std::string new_script_nonce() { return random_hex(16); }

std::string content_security_policy(std::string_view nonce, std::span<const std::string> script_sources) {
  std::string sources;
  for (const auto& source : script_sources) sources.append(" ").append(source);
  // form-action: a document's form would send what is typed into it to any address.
  return fmt::format(
      "script-src 'nonce-{}'{}; object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'self'",
      nonce, sources);
}

std::string NoncedPage::stamped(std::string_view nonce) const& { return replaced_all(text, nonce_slot(), nonce); }

std::string NoncedPage::stamped(std::string_view nonce) && {
  const std::string_view slot = nonce_slot();
  if (nonce.size() != slot.size()) return replaced_all(text, slot, nonce);
  for (auto at = text.find(slot); at != std::string::npos; at = text.find(slot, at + slot.size()))
    text.replace(at, slot.size(), nonce);
  return std::move(text);
}

}  // namespace quelto
