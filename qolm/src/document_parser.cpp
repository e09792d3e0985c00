#include "document_parser.h"

namespace qolm {

int parse_document(std::string_view text, Emitter& emitter) {
  (void)text;
  emitter.enter_block(BlockType::Document, nullptr);
  emitter.leave_block(BlockType::Document, nullptr);
  return emitter.result();
}

}  // namespace qolm
