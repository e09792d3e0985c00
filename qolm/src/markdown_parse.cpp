// The engine's parse entry: checks the callback record and runs one parse in its own context.
#include <new>

#include "document_parser.h"
#include "emitter.h"
#include "qolm.h"

extern "C" int markdown_parse(const char* text, uint32_t size, const MarkdownParser* parser, void* userdata) {
  if (parser == nullptr) return -1;
  qolm::Emitter emitter(*parser, userdata);
  if (parser->abi_version != QOLM_ABI_VERSION) {
    emitter.log("Unsupported abi_version.");
    return -1;
  }
  try {
    return qolm::parse_document(std::string_view(text == nullptr ? "" : text, text == nullptr ? 0 : size), emitter);
  } catch (const std::bad_alloc&) {
    // Every allocation is owned by the context that the unwinding has just released.
    emitter.log("malloc() failed.");
    return -1;
  }
}
