// The Markdown view: shows a text rendered as Markdown in the current layout,
// as wide as the space available, with what it keeps between frames.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/images/loader.h"
#include "markdown/layout/layout.h"
#include "markdown/layout/lazy_layout.h"
#include "markdown/model/find.h"
#include "markdown/model/model.h"
#include "markdown/model/stops.h"
#include "markdown/view/background_copy.h"
#include "markdown/view/background_parse.h"
#include "markdown/view/text_hit.h"
#include "ui/context.h"

namespace markdown {

// Texts at least this long are parsed off the GUI thread: meanwhile the view
// shows the document it had, or a progress sign when it had none.
inline constexpr std::size_t background_parse_min_bytes = 256 * 1024;

// Zoom of the document's text, in percent: 100 is the style's own sizes.
inline constexpr int min_zoom_percent = 50;
inline constexpr int max_zoom_percent = 300;
inline constexpr int zoom_step_percent = 10;

// A link (ref: the link) or a footnote's jump (ref: the block it leads to)
// under the pointer.
struct ClickTarget {
  enum Kind : std::uint8_t { none, link, jump } kind = none;
  Index ref = no_index;
};

// What has the keyboard's focus in the view (Tab's stops): for whoever
// announces it.
struct KeyFocus {
  // kind and ref: what it is and what it leads to. None when nothing has
  // it; then a block, after a jump within the document, is where the next
  // Tab goes on from, as in a browser.
  Stop stop;
  // Around all its pieces on screen in the last frame drawn; empty
  // (min == max) while it is out of view.
  ImVec2 min{}, max{};
};

// Finding a text in a large document goes in steps of this many bytes of
// its shown text (building and searching), as many as the frame's time for
// it holds, so no frame waits long.
inline constexpr std::size_t find_step_bytes = 64 * 1024;

// How the view spreads its layout and find over frames. A text this short
// is laid out whole at once; a longer one, after a new width, style or zoom,
// lays out what meets the view at once and the rest in later frames. Each
// does about `slice_budget` of work a frame, ending by `frame_share` after
// the frame began: a frame that did much already (a new document came, the
// frame was built twice) leaves the rest to the next ones. Each still gets
// on by at least one block or step every frame or two.
struct LayoutPacing {
  std::size_t whole_max_bytes = 64 * 1024;
  std::chrono::microseconds slice_budget{4000};
  std::chrono::microseconds frame_share{6000};
  // Laid-out units past this many bytes let go of their ops outside the
  // few screens around the view (see LazyLayout::trim).
  std::size_t laid_budget_bytes = std::size_t{8} << 20;
};

// How far find has got, for the find bar.
struct FindStatus {
  std::size_t count = 0;    // matches found so far
  std::size_t current = 0;  // the match find is at, from 1; 0 while none is
  bool searching = false;   // more may come
};

// The Markdown view, and what it keeps between frames: the parsed document
// of the last text (parsed again only when the caller's revision of the
// text changes), the laid-out units (laid out again only when the width,
// the zoom or the style's faces and sizes change; a new palette alone
// repaints them), the zoom, the selection, find, and the places jumps left
// from.
//
// Shown inside a vertical scroll area, the view also moves it: keys scroll
// by lines, pages and to either end, links to "#anchor" and footnotes jump
// within the document, Alt+Left or Backspace and Alt+Right (or the mouse's
// back and forward buttons) retrace the jumps, and Ctrl with +, - or 0 (or
// the wheel) zooms the text. A drag on text selects it (a double click a
// word, a triple click a block), Ctrl+A selects everything, Ctrl+C or the
// right button's menu copies; a drag elsewhere scrolls. None of these keys
// reach the view while a text field has the keyboard.
class View {
 public:
  View();
  ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  const Document& document() const { return doc_; }
  int zoom_percent() const { return zoom_percent_; }
  // True while a text is being parsed off the GUI thread.
  bool parsing() const { return parsing_ != nullptr; }
  // The document of the text of `revision`, parsed by the caller off the
  // GUI thread: the view shows it the next time it is shown that revision,
  // without parsing the text again. Shown any other revision, it drops it.
  void hand_over(Parsed parsed, std::uint64_t revision);
  // Set while the caller reads and parses a new text to hand over: the
  // document shown is about to go, so its blocks far from the view are not
  // laid out meanwhile, and the parse has both cores.
  void set_text_coming(bool coming) { text_coming_ = coming; }
  // True while an image of the document is still being read or decoded.
  bool images_loading() const;
  // The document as laid out, for finding positions on it (which lays out
  // the blocks those reach).
  LaidDocument laid_document() { return {&doc_, &layout_}; }
  // Units laid out since the view was made, and whether any
  // still stands in with an estimated height: for tests and benchmarks.
  std::size_t units_laid_out() const { return layout_.laid_count(); }
  bool layout_settled() const { return layout_.pending() == 0; }
  void set_layout_pacing(const LayoutPacing& pacing) { pacing_ = pacing; }
  // Changes whenever another document is shown.
  std::uint64_t document_generation() const { return doc_generation_; }
  // Where the last frame drew the document, in the window's points: the
  // document's top-left corner, and the visible band of the area.
  struct Drawn {
    ImVec2 origin;
    float top = 0.0f, bottom = 0.0f;
  };
  const Drawn& drawn() const { return drawn_; }
  // A rectangle of the window, in points.
  struct Box {
    ImVec2 min, max;
  };
  // Where the last frame drew block b, within the area's band: across the
  // area (a table cell: across its column), from the block's top to where
  // the next block below it starts; nothing when none of it was in view or
  // its unit is not laid out.
  std::optional<Box> drawn_box(Index b);
  // Looks at the document's image files again, as a new document does: a
  // file changed since is loaded anew. For a reload that found the text
  // it shows.
  void look_at_images_again();
  // The image of link `link` as it stands: loading, shown or failed.
  const ImageEntry& image(Index link);

  // The selected positions, in document order; empty when nothing is.
  Span selection() const { return {std::min(anchor_, focus_), std::max(anchor_, focus_)}; }

  // Find: the matches of `query` in the text as shown, ignoring case unless
  // `exact`, are found a slice per frame and highlighted; the first at or
  // after the top of the view becomes current. The same query again changes
  // nothing; an empty one finds nothing. A new text is searched anew.
  void find(std::string_view query, bool exact);
  // The match `steps` on (back when negative) becomes current, wrapping
  // round, and is brought into view.
  void find_step(int steps);
  // Forgets the query and its highlights; the view stays where it is.
  void end_find();
  FindStatus find_status() const;

  // The keyboard's focus: moves to the next stop of the document (to the
  // one before when `backward`), from the first (the last) when nothing
  // has it, and brings it into view when not wholly in view. False, with
  // nothing focused, past the last (before the first) stop. A new text
  // keeps it on the same stop when it still has one.
  bool move_key_focus(bool backward);
  // Follows the focused link or jump, or presses the focused copy button,
  // as a click does, when the view is next shown.
  void press_key_focus() { press_focus_ = key_focus_.stop.kind != Stop::none; }
  void drop_key_focus() { key_focus_ = {}; }
  // Focuses `stop` and presses it when the view is next shown, as Tab to
  // it and Enter would: a screen reader's action on a link or a button.
  void press_stop(const Stop& stop) {
    key_focus_ = {stop};
    reveal_focus_ = press_focus_ = stop.kind != Stop::none;
  }
  const KeyFocus& key_focus() const { return key_focus_; }

  // The reading caret, which F7 turns on and off, as in a browser: the
  // selection's moving end, drawn as a bar. While it is on, the arrows move
  // it by character and line, Ctrl+arrows by word, Home and End to the
  // line's ends (with Ctrl, the document's), Shift extending the selection;
  // the view follows it. Where it stands in Document::text, and the block
  // whose text holds it; no_index while it is off.
  bool caret_on() const { return caret_on_; }
  Index caret() const { return caret_on_ ? focus_ : no_index; }
  Index caret_block() const { return caret_on_ ? caret_block_ : no_index; }
  // Turns it on at `position` of block `block`'s text, nothing selected:
  // a screen reader placing it.
  void place_caret(Index block, Index position);
  // The block the reader is at: the caret's, or the heading, list or
  // table the last jump by key landed on; no_index for none. Tab goes on
  // from there.
  Index reading_block() const { return reading_block_; }

  // `revision` names the text: the caller changes it whenever the text
  // changes, and the view never reads the text while it stays the same.
  void show(ui::Context& ctx, std::string_view text, std::uint64_t revision);
  // What stands in the view's place while its text is still on its way:
  // the sign it shows while it parses.
  static void show_waiting(ui::Context& ctx);

 private:
  // What drawing one frame's ops shares. Found and selected text are
  // filled over the units' own fills (a code block's box, inline code) and
  // under the text itself; the selection over the matches.
  struct DrawPass {
    enum Layer { shapes, found_text, selected_text, text, layer_count };
    // Splits the draw list into the layers, and reads the clip and the
    // pointer.
    DrawPass(ui::Context& ctx, ImDrawList* dl, LayoutStyle style);

    ui::Context& ctx;
    ImDrawList* dl;
    ImDrawListSplitter layers;
    LayoutStyle style;
    RoleColors colors;
    ImVec2 clip_min, clip_max;
    ImVec2 mouse;
    bool window_hovered;
    ClickTarget hovered;  // what the pointer is over, once drawn
  };

  // Where the document starts in the scroll area's coordinates.
  struct Placement {
    float origin_y = 0.0f;  // screen y of the document's top this frame
    float base = 0.0f;      // scroll offset that puts the document's top at the area's top
  };

  // The first unit in the area that is laid out (the one at its top when
  // none is) and the area's top below that unit's top, with the scroll
  // offset it was taken at.
  struct ViewAnchor {
    std::size_t unit = 0;
    float offset = 0.0f;
    float scroll = -1.0f;
  };

  // Parses the text and lays it out again only where the cache is stale.
  void prepare(ui::Context& ctx, std::string_view text, std::uint64_t revision,
                      float width, const Placement& at);
  // Whether the style in force lays the document out as the laid-out
  // blocks were: a new palette alone (a theme switch) keeps them all.
  bool style_lays_out_alike(const ui::Context& ctx);
  // A new text, width, style, zoom or image size: what meets the area is
  // laid out now (everything, for a short text), the rest later.
  void lay_out_anew(ui::Context& ctx, float width, bool new_text, bool same_sizes,
                           const Placement& at);
  // Blocks the area has moved onto are laid out before they are drawn,
  // the text at the top staying where it is.
  void lay_out_view(ui::Context& ctx, const Placement& at);
  // After drawing: a slice more of the blocks still estimated.
  void settle(ui::Context& ctx, const Placement& at);
  // Until when this pass may do work spread over frames.
  std::chrono::steady_clock::time_point slice_deadline(const ui::Context& ctx) const;
  ViewAnchor anchor_of(const Placement& at);
  // Scrolls so the anchor's text is at the top, and holds it there.
  void hold(ui::Context& ctx, const Placement& at, ViewAnchor anchor);
  // Starts parsing the text of a new revision, or adopts a finished parse.
  void parse_if_new(ui::Context& ctx, std::string_view text, std::uint64_t revision);
  void adopt(ui::Context& ctx, Parsed parsed, std::uint64_t revision);
  static void progress_sign(ui::Context& ctx, float width);
  // Keys and buttons that move the view or zoom it; runs before drawing.
  void navigate(ui::Context& ctx, std::string_view text, std::uint64_t revision, float width,
                       const Placement& at);
  void zoom_to(ui::Context& ctx, std::string_view text, std::uint64_t revision, float width,
                      const Placement& at, int percent);
  // Opens a link: "#anchor" jumps within the document (or does nothing when
  // there is no such anchor); anything else goes to the browser, or, when
  // the link policy refuses it, the reader is told why at `tell_at`
  // (document coordinates). The block it jumped to, if it did.
  Index follow(ui::Context& ctx, std::string_view destination, const Placement& at, ImVec2 tell_at);
  // What a refused link tells the reader, drawn until the pointer moves
  // away from where it stood, or a key or a button is pressed.
  struct Refusal {
    std::string text;
    ImVec2 at;       // document coordinates
    ImVec2 pointer;  // where the pointer stood, in the window's points
    int frame = 0;   // the frame that told it
  };
  void tell_refusal(const ui::LinkRefusal& refused, ImVec2 at);
  void draw_refusal(ui::Context& ctx);
  // Brings block's top to the top of the area, remembering where it was.
  void jump_to(ui::Context& ctx, Index block, const Placement& at);
  static void scroll_to(ui::Context& ctx, const Placement& at, float document_y);
  // Draws one op of a unit whose top-left corner is at `at`, and notes a
  // link or jump under the pointer.
  void draw_op(DrawPass& pass, const Op& op, ImVec2 at);
  std::string_view destination_of(Index link) const;
  void code_block(ui::Context& ctx, const LayoutStyle& style, const RoleColors& colors,
                         const Op& op, ImVec2 min, ImVec2 max);
  // Press and release over a link or a footnote's jump: a click follows
  // it, a drag does not.
  void handle_click(ui::Context& ctx, const ClickTarget& hovered, const Placement& at);
  // Whether keys reach the view: no text field has the keyboard.
  static bool keys_free();
  // Selection with the pointer and the keys, and the copy menu; `origin`
  // is the screen position of the document's top-left corner.
  void select(ui::Context& ctx, ImVec2 origin);
  void select_at(const Hit& hit, ImVec2 point);
  void autoscroll(ui::Context& ctx);
  void selection_menu(ui::Context& ctx);
  void select_all();
  void copy_selection(ui::Context& ctx);
  // The text of `range` to the clipboard or PRIMARY: at once, or for a
  // large range once a thread has made it.
  void copy(ui::Context& ctx, Span range, CopyTarget target);
  // The copy made meanwhile, to where it goes: once done, or waiting for it.
  void deliver_copy(ui::Context& ctx, bool wait);
  // A new document keeps the selection where it still holds the same text.
  void keep_selection(std::string_view selected);
  // The selection behind a text op drawn at min..max.
  void paint_selection(ui::Context& ctx, const Op& op, ImVec2 min) const;
  // Finds a slice more, picks the current match and brings it into view.
  void advance_find(ui::Context& ctx, const Placement& at);
  // Fills behind the matches that meet the band [top, bottom] of document y.
  void draw_matches(ui::Context& ctx, ImVec2 origin, float top, float bottom);
  void draw_image(ui::Context& ctx, const LayoutStyle& style, const RoleColors& colors,
                         const Op& op, ImVec2 min, ImVec2 max);
  // Where a code block's copy button is, for its box min..max.
  Box copy_button_box(const LayoutStyle& style, const Op& op, ImVec2 min, ImVec2 max) const;
  // Copies the block's selected part, when the selection reaches into
  // it, else its whole code.
  void copy_code(Index block);
  // The focused stop's pieces that unit k shows, in document coordinates;
  // lays the unit out first when it is not.
  std::vector<Box> focus_boxes(std::size_t k);
  // Scrolls the focused stop into view, and acts on it when pressed.
  void serve_key_focus(ui::Context& ctx, const Placement& at);
  // The keys that move the caret, and F7; true when the caret is on, so
  // the arrows, Home and End are its and do not scroll.
  bool steer_caret(ui::Context& ctx);
  // One move of the caret (steer_caret's Move), the selection extended
  // when `extend`.
  enum class CaretMove { character, word, line, line_end, document_end };
  void move_caret(CaretMove move, bool forward, bool extend);
  void caret_to(Index block, Index position, bool extend);
  // Whether the caret stands after the last character of its block's text.
  bool caret_at_text_end();
  // The text of the caret's block, read again only when it moves to
  // another block or the document changes.
  const BlockText& caret_text();
  // The next (previous) block after `block` that shows some text of its
  // own; no_index past the last (before the first).
  Index text_block_after(Index block, bool forward);
  // Brings the caret into view after it moved, and draws it when the frame
  // shows it.
  void serve_caret(ui::Context& ctx, const Placement& at);
  void draw_caret(ui::Context& ctx, ImVec2 origin, ImVec2 clip_min, ImVec2 clip_max);
  // Scrolls just enough to show document y [top, bottom] with a margin.
  void bring_into_view(ui::Context& ctx, const Placement& at, float top, float bottom);
  // Rings the focused stop when the frame shows it; `origin` is the screen
  // position of the document's top-left corner.
  void ring_key_focus(ui::Context& ctx, ImVec2 origin, ImVec2 clip_min, ImVec2 clip_max);

  // The revision doc_ was parsed from; none until the first document.
  std::optional<std::uint64_t> revision_;
  Document doc_;
  // The new document's plan, and the document before it, until its first
  // layout takes them.
  PreparedLayout plan_;
  Document doc_before_;
  // A large text being parsed; its document replaces doc_ whole when done.
  std::unique_ptr<BackgroundParse> parsing_;
  // A large selection's copy being made from doc_; before doc_.
  std::unique_ptr<BackgroundCopy> copying_;
  struct HandedOver {
    std::uint64_t revision;
    Parsed parsed;
  };
  std::optional<HandedOver> handed_over_;
  bool text_coming_ = false;
  // Counts parses: a change tells a new text from a new width or style.
  std::uint64_t doc_generation_ = 0;
  Drawn drawn_;
  float width_ = -1.0f;
  std::uint64_t style_generation_ = 0;
  int laid_zoom_percent_ = 100;
  LayoutStyle laid_style_;  // what layout_ lays out with
  LazyLayout layout_;
  LayoutPacing pacing_;
  // The frame whose settle found its share spent and laid out nothing.
  std::optional<std::chrono::steady_clock::time_point> settle_waited_in_;
  // The text the view keeps at the top of the area while heights settle,
  // with the scroll offset that put it there: the scroll area rounds the
  // offset to whole pixels, and the anchor keeps what it rounded away, so
  // the text does not creep.
  ViewAnchor held_;
  // Installed on first use; it says when an image's size arrives, which
  // lays the document out again.
  std::unique_ptr<ImageLoader> images_;
  // The code block whose copy button shows "✔" until the pointer leaves it.
  Index copied_block_ = no_index;
  // What a button went down on: it acts when that button comes up over the
  // same thing without having dragged, as in a browser.
  ClickTarget pressed_;
  int pressed_button_ = -1;
  int zoom_percent_ = 100;
  // The selection runs from where it began (anchor) to where the pointer
  // took it (focus), in positions, so scrolling, zoom, width and theme
  // leave it where it is.
  Index anchor_ = 0;
  Index focus_ = 0;
  // A press on text is selecting until the button comes up; by word or
  // block after a double or triple click, which a drag does not extend.
  bool selecting_ = false;
  bool selecting_by_character_ = true;
  // Where the view stood before each jump, and before each step back: the
  // place at the top of the area, latest last.
  std::vector<Place> back_;
  std::vector<Place> forward_;
  Finder finder_;
  std::uint64_t found_generation_ = 0;  // the parse finder_ searches
  static constexpr std::size_t no_match = static_cast<std::size_t>(-1);
  std::size_t current_match_ = no_match;
  bool reveal_match_ = false;  // the current match is to be brought into view
  KeyFocus key_focus_;
  bool reveal_focus_ = false;  // the focused stop is to be brought into view
  bool press_focus_ = false;
  std::optional<Refusal> refusal_;
  bool caret_on_ = false;
  // no_index while the caret is off, and after a new document until the
  // caret is settled in one of its blocks.
  Index caret_block_ = no_index;
  bool reveal_caret_ = false;
  // Up and down keep to the x the first of them started from.
  float caret_goal_x_ = -1.0f;
  std::optional<BlockText> caret_text_;
  Index caret_text_block_ = no_index;
  std::uint64_t caret_text_generation_ = 0;
  Index reading_block_ = no_index;
};

// The view's style, resolved from the context's style in force, its text
// sizes scaled by the zoom.
LayoutStyle layout_style(const ui::Context& ctx, int zoom_percent = 100);

}  // namespace markdown
