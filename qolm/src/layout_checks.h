// The parser's records checked whole after every parse in debug builds: the rules of their packed
// layouts (qolm/README.md) asserted over the finished block records and over each block's inline
// tree. Release builds keep empty calls.
#pragma once

#include <string_view>

#include "block_records.h"
#include "inline_nodes.h"

namespace qolm {

#ifdef NDEBUG
inline void check_block_records(std::string_view, const BlockRecords&) {}
inline void check_inline_tree(std::string_view, const InlineTree&) {}
#else
// Asserts that the records of `text` form one tree: kinds and their fields, container ends nested
// within each other, list items linked to their list's first item and to the sibling before them,
// lines and texts inside the text (block_check.cpp).
void check_block_records(std::string_view text, const BlockRecords& blocks);
// Asserts that the nodes reachable from the root of `tree`, built over block text `text`, form one
// tree: every link leads to a node's slot and to no node twice, each parent's first and last child
// agree with its chain of children, siblings follow each other in the text within their parent's
// range, and kinds, marks and detail sources are valid (inline_check.cpp).
void check_inline_tree(std::string_view text, const InlineTree& tree);
#endif

}  // namespace qolm
