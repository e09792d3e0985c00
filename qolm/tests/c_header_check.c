/* Compiled as C to keep the public header valid C. */
#include "qolm.h"

static int enter(BlockType kind, const void* detail, void* userdata) {
  (void)detail;
  (void)userdata;
  return kind == BlockType_Document ? 0 : 1;
}

int qolm_c_header_check(void) {
  MarkdownParser parser = {QOLM_ABI_VERSION, ParseFlag_Tables | ParseFlag_Math, enter, enter, 0, 0, 0, 0, 0};
  return markdown_parse("", 0, &parser, 0) + (int)SpanType_Highlight + (int)TextType_MathText +
         (int)CellAlign_Right + (int)RenderFlag_SourceMap;
}
