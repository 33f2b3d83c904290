// The Markdown view: shows a text rendered as Markdown in the current layout,
// as wide as the space available, with the cache that outlives the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/images.h"
#include "markdown/layout.h"
#include "markdown/model.h"
#include "ui/context.h"

namespace markdown {

// What the view keeps between frames: the parsed document of the last text
// (parsed again only when the text changes) and the laid-out blocks (laid
// out again only when the width or the style changes).
class ViewCache {
 public:
  ViewCache();
  ~ViewCache();
  ViewCache(const ViewCache&) = delete;
  ViewCache& operator=(const ViewCache&) = delete;

  const Document& document() const { return doc_; }

 private:
  friend class View;

  bool parsed_ = false;
  std::string text_;
  Document doc_;
  float width_ = -1.0f;
  std::uint64_t style_generation_ = 0;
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
};

class View {
 public:
  void show(ui::Context& ctx, ViewCache& cache, std::string_view text);

 private:
  // Parses the text and lays it out again only where the cache is stale.
  static void prepare(ui::Context& ctx, ViewCache& cache, std::string_view text, float width);
  static std::string_view destination_of(const ViewCache& cache, Index link);
  static void code_block(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
  static void draw_image(ui::Context& ctx, ViewCache& cache, const LayoutStyle& style, const Op& op, ImVec2 min,
                         ImVec2 max);
};

// The view's style, resolved from the context's style in force.
LayoutStyle layout_style(const ui::Context& ctx);

}  // namespace markdown
