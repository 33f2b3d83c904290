// The Markdown view: shows a text rendered as Markdown in the current layout,
// as wide as the space available, with the cache that outlives the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/background_parse.h"
#include "markdown/images.h"
#include "markdown/layout.h"
#include "markdown/model.h"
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

// What the view keeps between frames: the parsed document of the last text
// (parsed again only when the caller's revision of the text changes), the laid-out blocks (laid out
// again only when the width, the style or the zoom changes), the zoom and
// the places jumps left from.
class ViewCache {
 public:
  ViewCache();
  ~ViewCache();
  ViewCache(const ViewCache&) = delete;
  ViewCache& operator=(const ViewCache&) = delete;

  const Document& document() const { return doc_; }
  int zoom_percent() const { return zoom_percent_; }
  // True while a text is being parsed off the GUI thread.
  bool parsing() const { return parsing_ != nullptr; }

 private:
  friend class View;

  // The revision doc_ was parsed from; none until the first document.
  std::optional<std::uint64_t> revision_;
  Document doc_;
  // A large text being parsed; its document replaces doc_ whole when done.
  std::unique_ptr<BackgroundParse> parsing_;
  // Counts parses. Widgets that keep state under an id (the code blocks'
  // text fields) take it into their id, so no state of theirs outlives the
  // text it indexes.
  std::uint64_t doc_generation_ = 0;
  float width_ = -1.0f;
  std::uint64_t style_generation_ = 0;
  int laid_zoom_percent_ = 100;
  std::vector<Index> tops_;
  std::vector<LaidBlock> laid_;
  std::vector<float> offsets_;  // top of each laid block from the view's top
  float height_ = 0.0f;
  StringArena arena_;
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
  // Where the view stood before each jump, and before each step back: the
  // document's y at the top of the area, latest last.
  std::vector<float> back_;
  std::vector<float> forward_;
};

// Shown inside a vertical scroll area, the view also moves it: keys scroll
// by lines, pages and to either end, links to "#anchor" and footnotes jump
// within the document, Alt+Left or Backspace and Alt+Right (or the mouse's
// back and forward buttons) retrace the jumps, and Ctrl with +, - or 0 (or
// the wheel) zooms the text. None of these keys reach the view while a code block's
// text field has the keyboard.
class View {
 public:
  // `revision` names the text: the caller changes it whenever the text
  // changes, and the view never reads the text while it stays the same.
  void show(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision);
  // What stands in the view's place while its text is still on its way:
  // the sign it shows while it parses.
  void show_waiting(ui::Context& ctx);

 private:
  // Where the document starts in the scroll area's coordinates.
  struct Placement {
    float origin_y = 0.0f;  // screen y of the document's top this frame
    float base = 0.0f;      // scroll offset that puts the document's top at the area's top
  };

  // Parses the text and lays it out again only where the cache is stale.
  static void prepare(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision,
                      float width);
  // Starts parsing the text of a new revision, or adopts a finished parse.
  static void parse_if_new(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision);
  static void adopt(ui::Context& ctx, ViewCache& cache, Parsed parsed, std::uint64_t revision);
  static void progress_sign(ui::Context& ctx, float width);
  // Keys and buttons that move the view or zoom it; runs before drawing.
  static void navigate(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision, float width,
                       const Placement& at);
  static void zoom_to(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision, float width,
                      const Placement& at, int percent);
  // Opens a link: "#anchor" jumps within the document (or does nothing when
  // there is no such anchor); anything else goes to the browser.
  static void follow(ui::Context& ctx, ViewCache& cache, std::string_view destination, const Placement& at);
  // Brings block's top to the top of the area, remembering where it was.
  static void jump_to(ui::Context& ctx, ViewCache& cache, Index block, const Placement& at);
  static void scroll_to(ui::Context& ctx, const Placement& at, float document_y);
  static float block_y(const ViewCache& cache, Index block);
  static std::string_view destination_of(const ViewCache& cache, Index link);
  static void code_block(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
  // Press and release over a link or a footnote's jump: a click follows
  // it, a drag does not.
  static void handle_click(ui::Context& ctx, ViewCache& cache, const ClickTarget& hovered, const Placement& at);
  static void draw_image(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
};

// The view's style, resolved from the context's style in force, its text
// sizes scaled by the zoom.
LayoutStyle layout_style(const ui::Context& ctx, int zoom_percent = 100);

}  // namespace markdown
