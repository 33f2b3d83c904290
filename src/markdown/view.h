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

// What the view keeps between frames: the parsed document of the last text
// (parsed again only when the caller's revision of the text changes) and the
// laid-out blocks (laid out again only when the width or the style changes).
class ViewCache {
 public:
  ViewCache();
  ~ViewCache();
  ViewCache(const ViewCache&) = delete;
  ViewCache& operator=(const ViewCache&) = delete;

  const Document& document() const { return doc_; }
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
  std::vector<Index> tops_;
  std::vector<LaidBlock> laid_;
  std::vector<float> offsets_;  // top of each laid block from the view's top
  float height_ = 0.0f;
  StringArena arena_;
  // Installed on first use; the images' states the layout was made with,
  // so a load that finishes lays the document out again.
  std::unique_ptr<ImageLoader> images_;
  std::vector<std::pair<Index, ImageStatus>> image_states_;
  // The code block whose copy button shows "✔" until the pointer leaves it.
  Index copied_block_ = no_index;
  // The link a button went down on: it opens when that button comes up
  // over the same link without having dragged, as in a browser.
  Index pressed_link_ = no_index;
  int pressed_button_ = -1;
};

class View {
 public:
  // `revision` names the text: the caller changes it whenever the text
  // changes, and the view never reads the text while it stays the same.
  void show(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision);

 private:
  // Parses the text and lays it out again only where the cache is stale.
  static void prepare(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision,
                      float width);
  // Starts parsing the text of a new revision, or adopts a finished parse.
  static void parse_if_new(ui::Context& ctx, ViewCache& cache, std::string_view text, std::uint64_t revision);
  static void adopt(ui::Context& ctx, ViewCache& cache, Parsed parsed, std::uint64_t revision);
  static void progress_sign(ui::Context& ctx, float width);
  static const ImageEntry& image_of(ViewCache& cache, Index link);
  static void code_block(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
  // Press and release over a link: a click opens it, a drag does not.
  static void handle_link_click(ui::Context& ctx, ViewCache& cache, Index hovered_link);
  static void draw_image(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
};

// The view's style, resolved from the context's style in force.
LayoutStyle layout_style(const ui::Context& ctx);

}  // namespace markdown
