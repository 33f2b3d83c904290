// A text block's shown text for a screen reader, with where the view drew
// it: characters from the model's one definition of what is shown, lines
// and boxes from the ops the layout made of it.
#pragma once

#include "access/text.h"
#include "markdown/model/block_text.h"
#include "markdown/view/view.h"

namespace markdown {

class TextOnScreen : public accessibility::Text {
 public:
  // The view outlives this text: the tree makes it anew for a new document.
  TextOnScreen(View& view, Index block) : view_(view), block_(block), text_(view.document(), block) {}

  std::string_view utf8() const override { return text_.text(); }
  int characters() const override { return static_cast<int>(text_.characters()); }
  std::size_t byte_of(int offset) const override { return text_.byte_of(static_cast<Index>(offset)); }
  int offset_of(std::size_t byte) const override { return static_cast<int>(text_.character_of(byte)); }
  accessibility::Look look_at(int offset) const override;
  std::optional<accessibility::Box> range_box(int begin, int end) const override;
  int offset_at(float x, float y) const override;
  std::pair<int, int> line_at(int offset) const override;
  int caret() const override;
  void place_caret(int offset) const override;
  std::pair<int, int> selected() const override;
  // Each link once, however many looks its words have, and each footnote
  // reference; the child that stands for it is numbered among the text's
  // links and pictures.
  std::vector<Link> links() const override;

  const BlockText& block_text() const { return text_; }

 private:
  // Document y of the top of the line that shows character `offset`.
  std::optional<float> line_y(int offset) const;

  View& view_;
  Index block_;
  BlockText text_;
};

}  // namespace markdown
