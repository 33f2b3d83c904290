// One text block's shown text addressed by character, as a screen reader
// asks for it: which characters there are, where each comes from in
// Document::text, and the stretches of one look (style, link, picture).
// Built from the block's shown text, so it reads what the layout draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "markdown/model/model.h"
#include "markdown/model/shown_text.h"

namespace markdown {

class BlockText {
 public:
  // `block` is a text block or a code block.
  BlockText(const Document& doc, Index block);

  // UTF-8: a soft break as its space, a hard break as a new line, a
  // picture as U+FFFC.
  std::string_view text() const { return shown_.bytes(); }
  Index characters() const { return characters_; }

  // The byte of text() where character `c` starts; text().size() for
  // c == characters(). Characters are code points.
  std::size_t byte_of(Index c) const;
  // The character that holds byte `b` of text().
  Index character_of(std::size_t byte) const;

  // Where character `c` comes from in Document::text (a picture: where its
  // alt text starts; a hard break: where it stands).
  Index position_of(Index c) const;
  // The character that shows a position of Document::text; for a position
  // nothing shows, the first character shown after it.
  Index character_at(Index position) const;

  // A stretch of characters that look alike: one style, one link.
  struct Stretch {
    Index begin = 0, end = 0;  // characters
    std::uint16_t style = style_none;
    Index link = no_index;   // the link around it (Document::links)
    Index image = no_index;  // a picture's U+FFFC: the image (Document::links)
    Index note = no_index;   // a footnote reference's label: its run
  };
  // In order, covering every character once; runs of one look side by
  // side are one stretch, as a reader hears them.
  const std::vector<Stretch>& stretches() const { return stretches_; }
  // The stretch that holds character `c`.
  const Stretch& stretch_at(Index c) const;

 private:
  // A character's first byte is kept for every `step`-th one; the rest are
  // found by walking at most that many characters.
  static constexpr Index step = 64;

  ShownText shown_;
  Index characters_ = 0;
  std::vector<std::uint32_t> checkpoints_;
  std::vector<Stretch> stretches_;
};

}  // namespace markdown
