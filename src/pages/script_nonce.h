#pragma once
// The per-response nonce of document pages. Pages are assembled with a per-process secret slot
// text wherever a script of ours opens; each response stamps a fresh nonce into those slots, and its
// Content-Security-Policy allows only scripts that carry it. A document cannot name the slot: the
// secret never leaves the process, so scripts in its raw HTML never receive the nonce.
#include <span>
#include <string>
#include <string_view>

namespace quelto {

// The slot text that stands for the nonce until a response is sent.
std::string_view nonce_slot();

// "<script nonce=\"<slot>\">": how every script element we insert opens.
std::string_view script_open_tag();

// CR LF, script_open_tag(), CR LF, the text, "</script>", CR LF.
std::string script_block(std::string_view text);

// A new nonce: 128 random bits as 32 lowercase hexadecimal digits.
std::string new_script_nonce();

// The policy of a page: scripts run only with the nonce or when loaded from one of the given
// sources (addresses of the program's own script routes; never the whole origin, which also serves
// the files beside a document), no plugins, no <base>, no form submissions, framed only by pages of its own origin.
std::string content_security_policy(std::string_view nonce, std::span<const std::string> script_sources);

// A page as assembled: its text still holds nonce slots and is never sent as it is.
struct NoncedPage {
  std::string text;

  // The text with every slot replaced by the nonce: one pass over the page.
  std::string stamped(std::string_view nonce) const&;
  // The same without a copy when the nonce is as long as the slot (every nonce of
  // new_script_nonce is): the slots are overwritten where they stand, so a large page costs one
  // search for the slot's rare first byte.
  std::string stamped(std::string_view nonce) &&;
};

}  // namespace quelto
