#include "markdown/access/block_nodes.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "markdown/access/text_on_screen.h"
#include "markdown/model/alerts.h"
#include "markdown/model/caret_steps.h"

namespace markdown {
namespace {

// What an alert is called, in the interface's language.
constexpr std::array<std::string_view, 5> alert_names{"Nota", "Dica", "Importante", "Aviso", "Cuidado"};

AtkRole role_of(const Document& doc, Index b) {
  const Block& block = doc.blocks[b];
  switch (block.kind) {
    case BlockKind::document: return ATK_ROLE_DOCUMENT_FRAME;
    case BlockKind::paragraph: return ATK_ROLE_PARAGRAPH;
    case BlockKind::heading: return ATK_ROLE_HEADING;
    case BlockKind::code_block: return ATK_ROLE_SECTION;
    case BlockKind::html_block: return ATK_ROLE_SECTION;
    case BlockKind::block_quote: return ATK_ROLE_BLOCK_QUOTE;
    case BlockKind::list: return ATK_ROLE_LIST;
    case BlockKind::list_item: return ATK_ROLE_LIST_ITEM;
    case BlockKind::thematic_break: return ATK_ROLE_SEPARATOR;
    case BlockKind::table: return ATK_ROLE_TABLE;
    case BlockKind::table_row: return ATK_ROLE_TABLE_ROW;
    case BlockKind::table_cell:
      // The flag is read from the parent, the cell's row, so all cells of a header row become
      // column headers.
      return doc.blocks[block.parent].header ? ATK_ROLE_COLUMN_HEADER : ATK_ROLE_TABLE_CELL;
    case BlockKind::footnote_definition: return ATK_ROLE_FOOTNOTE;
    case BlockKind::definition_list: return ATK_ROLE_DESCRIPTION_LIST;
    case BlockKind::definition_term: return ATK_ROLE_DESCRIPTION_TERM;
    case BlockKind::definition_description: return ATK_ROLE_DESCRIPTION_VALUE;
  }
  return ATK_ROLE_SECTION;
}

// The stops a block shows, in order.
std::vector<Stop> stops_in(const Document& doc, Index block) {
  std::vector<Stop> stops;
  // The search starts from a stop that names only the block, and ends at the first stop of another
  // block. A block without stops thus gives an empty list.
  for (Stop s = next_stop(doc, Stop{.block = block}); s.kind != Stop::none && s.block == block; s = next_stop(doc, s))
    stops.push_back(s);
  return stops;
}

// What a reader can press: a link of a text, named by its words (a
// picture's alt text for a badge), or a code block's copy button. Its one
// action does what a click does.
class PressableNode : public accessibility::Node {
 public:
  PressableNode(View& view, Stop stop, AtkRole role, std::string name)
      : view_(view), stop_(stop), role_(role), name_(std::move(name)) {}

  AtkRole role() const override { return role_; }
  std::string name() const override { return name_; }
  std::vector<AtkStateType> states() const override { return {ATK_STATE_FOCUSABLE}; }
  std::vector<accessibility::Action> actions() const override {
    // The action captures the view and a copy of the stop, not this node, so it can still run
    // after the node is gone. The view itself must still exist.
    View& view = view_;
    const Stop stop = stop_;
    return {{role_ == ATK_ROLE_LINK ? "jump" : "click", role_ == ATK_ROLE_LINK ? "Seguir" : "Premir",
             [&view, stop] { view.press_stop(stop); }}};
  }

 private:
  View& view_;
  Stop stop_;
  AtkRole role_;
  std::string name_;
};

// A picture in a text, named by its alt text.
class PictureNode : public accessibility::Node {
 public:
  PictureNode(View& view, Index link, std::string alt) : view_(view), link_(link), alt_(std::move(alt)) {}

  AtkRole role() const override { return ATK_ROLE_IMAGE; }
  std::string name() const override { return alt_; }
  // A picture that could not be shown says so, and why, once its loading
  // has failed.
  bool live() const override { return true; }
  std::string description() const override {
    // The entry is looked up on each call because its status changes while the node lives; the
    // text stays empty unless loading has failed.
    const ImageEntry& image = view_.image(link_);
    if (image.status != ImageStatus::failed) return {};
    return "Imagem n\u00E3o mostrada: " + image.error;
  }

 private:
  View& view_;
  Index link_;
  std::string alt_;
};

class BlockNode : public accessibility::Node {
 public:
  BlockNode(View& view, Index block) : view_(view), block_(block) {
    const Document& doc = view.document();
    if (has_block_text(doc.blocks[block].kind)) {
      text_ = std::make_unique<TextOnScreen>(view, block);
      links_ = text_->links();
      // The links and the pictures of the text, in its order.
      std::size_t next_link = 0;
      for (const BlockText::Stretch& s : text_->block_text().stretches()) {
        for (; next_link < links_.size() && links_[next_link].begin <= static_cast<int>(s.begin); ++next_link)
          embedded_.push_back({next_link, no_index});
        if (s.image != no_index) embedded_.push_back({no_link, s.image});
      }
      for (; next_link < links_.size(); ++next_link) embedded_.push_back({next_link, no_index});
    } else {
      children_ = shown_children(doc, block);
    }
  }

  AtkRole role() const override { return role_of(view_.document(), block_); }

  std::string name() const override {
    const Document& doc = view_.document();
    const Block& b = doc.blocks[block_];
    if (b.kind == BlockKind::block_quote && b.alert != Alert::none) return std::string(alert_names[alert_index(b.alert)]);
    if (b.kind == BlockKind::footnote_definition) return "Nota " + std::to_string(b.footnote_number);
    // A header cell is named by its words: screen readers say a column
    // header's name, not its text.
    if (role_of(doc, block_) == ATK_ROLE_COLUMN_HEADER) return std::string(text_->utf8());
    return {};
  }

  // A code block says its language here, not in its name: a screen reader
  // says a section's name in place of the line it is on.
  std::string description() const override {
    const Document& doc = view_.document();
    const Block& b = doc.blocks[block_];
    if (b.kind != BlockKind::code_block) return {};
    const std::string language(doc.slice(b.info));
    return language.empty() ? "C\u00F3digo" : "C\u00F3digo " + language.substr(0, language.find(' '));
  }

  // Where the last frame drew it; nothing while it is out of view.
  std::optional<accessibility::Box> box() const override {
    const std::optional<View::Box> drawn = view_.drawn_box(block_);
    if (!drawn) return std::nullopt;
    return accessibility::Box{drawn->min.x, drawn->min.y, drawn->max.x - drawn->min.x, drawn->max.y - drawn->min.y};
  }

  std::vector<AtkStateType> states() const override {
    const Block& b = view_.document().blocks[block_];
    std::vector<AtkStateType> states{ATK_STATE_READ_ONLY};
    // An open task is checkable but not checked, which lets a client tell it from a plain list
    // item.
    if (b.kind == BlockKind::list_item && b.task != Task::none) {
      states.push_back(ATK_STATE_CHECKABLE);
      if (b.task == Task::checked) states.push_back(ATK_STATE_CHECKED);
    }
    if (text_) states.push_back(ATK_STATE_MULTI_LINE);
    return states;
  }

  std::vector<std::pair<std::string, std::string>> attributes() const override {
    const Block& b = view_.document().blocks[block_];
    if (b.kind == BlockKind::heading) return {{"level", std::to_string(b.level)}};
    return {};
  }

  int child_count() const override {
    if (is_code()) return 1;  // its copy button
    return static_cast<int>(text_ ? embedded_.size() : children_.size());
  }

  std::unique_ptr<accessibility::Node> make_child(int index) const override {
    if (index < 0 || index >= child_count()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(index);
    if (is_code())
      return std::make_unique<PressableNode>(view_, Stop{Stop::copy_button, block_, false, 0, block_},
                                             ATK_ROLE_PUSH_BUTTON, "Copiar c\u00F3digo");
    if (!text_) return block_node(view_, children_[i]);
    const Embedded& e = embedded_[i];
    if (e.image != no_index) return std::make_unique<PictureNode>(view_, e.image, alt_text(e.image));
    const accessibility::Text::Link& link = links_[e.link];
    const Index note = text_->block_text().stretch_at(static_cast<Index>(link.begin)).note;
    return std::make_unique<PressableNode>(
        view_, link_stop(link), ATK_ROLE_LINK,
        note == no_index ? words_of(link) : "Nota " + std::to_string(view_.document().runs[note].footnote_number));
  }

  const accessibility::Text* text() const override { return text_.get(); }

  // The table's alignments span has one entry per column, so its length is the count; other kinds
  // answer 0.
  int columns() const override {
    const Block& b = view_.document().blocks[block_];
    return b.kind == BlockKind::table ? static_cast<int>(b.alignments.end - b.alignments.begin) : 0;
  }

 private:
  // What a picture's run says in place of the picture: each image has a
  // link of its own.
  std::string alt_text(Index image) const {
    const Document& doc = view_.document();
    const Block& b = doc.blocks[block_];
    // Searches only this block's runs, and gives an empty string when none of them is a picture
    // with that link index.
    for (Index r = b.runs_begin; r < b.runs_end; ++r)
      if (doc.runs[r].kind == RunKind::image && doc.runs[r].link == image) return std::string(doc.slice(doc.runs[r].text));
    return {};
  }

  // A link's characters, each picture in it as its alt text.
  std::string words_of(const accessibility::Text::Link& link) const {
    std::string words;
    for (const BlockText::Stretch& s : text_->block_text().stretches()) {
      // Ranges are half-open, so a stretch that merely touches the link is skipped: for a link 5
      // to 9, a stretch 9 to 12 adds nothing.
      if (static_cast<int>(s.end) <= link.begin || static_cast<int>(s.begin) >= link.end) continue;
      if (s.image != no_index) {
        words += alt_text(s.image);
        continue;
      }
      // The stretch is cut to the link, then turned from characters into bytes, because substr
      // counts bytes and a letter such as "é" takes two in UTF-8.
      const Index begin = std::max<Index>(s.begin, static_cast<Index>(link.begin));
      const Index end = std::min<Index>(s.end, static_cast<Index>(link.end));
      words += text_->utf8().substr(text_->byte_of(static_cast<int>(begin)),
                                    text_->byte_of(static_cast<int>(end)) - text_->byte_of(static_cast<int>(begin)));
    }
    return words;
  }

  bool is_code() const { return view_.document().blocks[block_].kind == BlockKind::code_block; }

 public:
  // Which child stands for the stop; -1: none does.
  int child_of(const Stop& stop) const {
    if (stop.kind == Stop::copy_button) return is_code() ? 0 : -1;
    // Pictures are passed over, as they stand for no stop of their own. The index found is the one
    // make_child takes.
    for (std::size_t i = 0; i < embedded_.size(); ++i)
      if (embedded_[i].link != no_link && link_stop(links_[embedded_[i].link]) == stop) return static_cast<int>(i);
    return -1;
  }

 private:

  // The stop of a link, or of a footnote reference, among the block's.
  Stop link_stop(const accessibility::Text::Link& link) const {
    const BlockText::Stretch& stretch = text_->block_text().stretch_at(static_cast<Index>(link.begin));
    for (const Stop& s : stops_in(view_.document(), block_))
      if (stretch.note != no_index ? s.kind == Stop::jump && !s.way_back && s.item == stretch.note
                                   : s.kind == Stop::link && s.ref == stretch.link)
        return s;
    return {};
  }

  // A child of a text: a link (its index in links_) or a picture.
  static constexpr std::size_t no_link = static_cast<std::size_t>(-1);
  // Exactly one of the two fields is set; make_child relies on this when it takes an entry without
  // an image for a link.
  struct Embedded {
    std::size_t link = no_link;
    Index image = no_index;
  };

  View& view_;
  Index block_;
  std::unique_ptr<TextOnScreen> text_;
  std::vector<accessibility::Text::Link> links_;
  std::vector<Embedded> embedded_;
  std::vector<Index> children_;
};

}  // namespace

// The result is in ascending order, which path_to needs for its binary search.
std::vector<Index> shown_children(const Document& doc, Index parent) {
  std::vector<Index> children;
  const Index end = parent == 0 ? static_cast<Index>(doc.blocks.size()) : doc.blocks[parent].end;
  // A block's end is the index just past its whole subtree, so each step jumps to the next
  // sibling. For a parent 3 ending at 9, with child 4 ending at 7 and child 7 ending at 9, the
  // result is 4 and 7. An end not above its own index would keep the loop from finishing.
  for (Index c = parent + 1; c < end; c = doc.blocks[c].end)
    if (doc.blocks[c].kind != BlockKind::html_block) children.push_back(c);
  return children;
}

std::unique_ptr<accessibility::Node> block_node(View& view, Index block) {
  return std::make_unique<BlockNode>(view, block);
}

std::vector<int> path_to(const Document& doc, Index block) {
  std::vector<int> path;
  if (block == no_index || block == 0 || block >= doc.blocks.size()) return path;
  std::vector<Index> chain;  // from the block up to a top-level one
  for (Index b = block; b != 0; b = doc.blocks[b].parent) chain.push_back(b);
  Index parent = 0;
  for (auto b = chain.rbegin(); b != chain.rend(); ++b) {
    const std::vector<Index> siblings = shown_children(doc, parent);
    const auto at = std::lower_bound(siblings.begin(), siblings.end(), *b);
    if (at == siblings.end() || *at != *b) return {};
    path.push_back(static_cast<int>(at - siblings.begin()));
    parent = *b;
  }
  return path;
}

std::vector<int> path_to(View& view, const Stop& stop) {
  if (stop.kind == Stop::none) return {};
  std::vector<int> path = path_to(view.document(), stop.block);
  if (path.empty()) return path;
  const int child = BlockNode(view, stop.block).child_of(stop);
  if (child >= 0) path.push_back(child);
  return path;
}

}  // namespace markdown
