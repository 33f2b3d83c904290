/*
 * Scans the blocks in document order, forward or backward, for the nearest of one kind, without
 * wrapping round.
 */
#include "markdown/model/landmarks.h"

namespace markdown {

Index next_block_of(const Document& doc, Index from, BlockKind kind, bool backward) {
  const auto size = static_cast<Index>(doc.blocks.size());
  if (!backward) {
    for (Index b = from == no_index ? 0 : from + 1; b < size; ++b)
      if (doc.blocks[b].kind == kind) return b;
    return no_index;
  }
  // Testing b - 1 keeps the unsigned index from passing below 0.
  for (Index b = from == no_index ? size : from; b > 0; --b)
    if (doc.blocks[b - 1].kind == kind) return b - 1;
  return no_index;
}

}  // namespace markdown
