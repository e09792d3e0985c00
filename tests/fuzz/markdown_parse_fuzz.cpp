// Feeds arbitrary bytes to markdown_parse with arbitrary flags and checks the stream's shape:
// enter and leave calls pair up with equal kinds and details, texts have their promised sizes, and
// after an abort only its one message arrives.
#include <qolm.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Checker {
  struct Open {
    uint32_t kind;  // block kinds, spans as 0x100 + kind
    const void* detail;
  };
  std::vector<Open> open;
  uint32_t abort_after;  // abort on this call when non-zero
  uint32_t calls = 0;
  bool aborted = false;
  bool abort_logged = false;

  int step() {
    if (aborted) std::abort();  // a call after the abort
    aborted = ++calls == abort_after;
    return aborted ? 5 : 0;
  }

  int enter(uint32_t kind, const void* detail) {
    open.push_back({kind, detail});
    return step();
  }

  int leave(uint32_t kind, const void* detail) {
    if (open.empty() || open.back().kind != kind || open.back().detail != detail) std::abort();
    open.pop_back();
    return step();
  }

  void log(const char* message) {
    if (!aborted) return;
    if (abort_logged || std::strncmp(message, "Aborted from ", 13) != 0) std::abort();
    abort_logged = true;
  }
};

Checker& checker(void* userdata) { return *static_cast<Checker*>(userdata); }

int enter_block(BlockType kind, const void* d, void* u) { return checker(u).enter(static_cast<uint32_t>(kind), d); }
int leave_block(BlockType kind, const void* d, void* u) { return checker(u).leave(static_cast<uint32_t>(kind), d); }
int enter_span(SpanType kind, const void* d, void* u) { return checker(u).enter(0x100 + static_cast<uint32_t>(kind), d); }
int leave_span(SpanType kind, const void* d, void* u) { return checker(u).leave(0x100 + static_cast<uint32_t>(kind), d); }
void log_cb(const char* message, void* u) { checker(u).log(message); }

int text_cb(TextType kind, const char* data, uint32_t size, void* u) {
  volatile char sink = 0;
  for (uint32_t i = 0; i < size; ++i) sink = static_cast<char>(sink ^ data[i]);  // every byte must be readable
  const bool one_byte = kind == TextType::NulChar || kind == TextType::SoftBreak || kind == TextType::HardBreak;
  if (size == 0 || (one_byte && size != 1)) std::abort();
  return checker(u).step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  uint32_t flags;
  std::memcpy(&flags, data, 4);
  const uint32_t abort_after = data[4] == 0xAB ? data[5] : 0;
  // A copy of exactly the text, so that any read past its end is caught.
  std::vector<char> text(data + 6, data + size);
  Checker c{{}, abort_after};
  const MarkdownParser parser{QOLM_ABI_VERSION, flags, enter_block, leave_block, enter_span, leave_span, text_cb, log_cb,
                              nullptr};
  const int result = markdown_parse(text.data(), static_cast<uint32_t>(text.size()), &parser, &c);
  if (result == 0 && !c.open.empty()) std::abort();
  if (result != 0 && result != 5) std::abort();
  return 0;
}
