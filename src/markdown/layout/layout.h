// Lays a parsed document out into drawing operations, one top-level block at
// a time, so a frame can skip blocks outside the visible part and reuse a
// block's layout while the width and the style stay the same. Every walk is
// iterative: input nesting never becomes stack depth.
#pragma once

#include <imgui.h>

#include <array>
#include <cfloat>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/layout/color_roles.h"
#include "markdown/layout/plan.h"
#include "markdown/model/model.h"
#include "ui/fonts/fonts.h"
#include "ui/fonts/shaping.h"

namespace markdown {

class ImageLoader;

// Stands for an image that could not be shown.
inline constexpr std::string_view image_warning_sign = "\u26A0";

// Fraction of a font's size above its baseline (DejaVu's ascender share),
// used to set runs of different sizes, and images, on one baseline.
inline constexpr float text_ascent_ratio = 0.8f;
// Height of a line of text, as a multiple of its size.
inline constexpr float text_line_height_ratio = 1.3f;

// Everything layout needs from the style in force, resolved once per frame.
struct LayoutStyle {
  ImFont* regular = nullptr;
  ImFont* italic = nullptr;
  ImFont* monospace = nullptr;
  ImFont* emoji = nullptr;       // colour emoji first, for their stretches of text
  ImFont* monochrome = nullptr;  // no colour: text forms, glyphs drawn in a colour of ours
  float body_pt = 14.0f;
  float heading_pt = 32.0f;
  float monospace_pt = 14.0f;
  float small_pt = 10.0f;
  // What shapes each script's text; null where the faces' code-point path
  // draws it (and for every script until its face is loaded).
  std::array<const ui::ShapingFace*, text::script_count> shapers{};
  const ui::ShapingFace* emoji_shaper = nullptr;  // emoji sequences as one glyph
  // The set of faces the font pointers belong to: faces made anew may
  // come back at an address an old one had.
  std::uint64_t fonts_generation = 0;
  // Rules and the outlines of code blocks and tables; their colour comes
  // with the palette when they are drawn.
  float stroke_width_pt = 1.0f;
  float noninteractive_rounding = 2.0f;

  // Where the images' sizes come from, as they load; with none, each takes
  // a glyph's room. An image is one pixel per point at a zoom of 1.
  ImageLoader* images = nullptr;
  float image_zoom = 1.0f;

  // Whether both lay a document out alike: the same faces, sizes and
  // strokes (how images are sized is not compared).
  bool lays_out_like(const LayoutStyle& other) const;

  // Heading sizes interpolate between Body and Heading.
  float heading_size(int level) const;
  ImFont* face(bool is_italic) const { return is_italic ? italic : regular; }
};

// Ops name their colour by role; it is looked up when they are drawn.
enum class OpKind : std::uint8_t {
  text,          // text in font at size; text_begin: where it is in Document::text
  rect_fill,     // min..max filled, rounding
  rect_stroke,   // min..max outlined with thickness, rounding
  line,          // from min to max, thickness
  circle_fill,   // the circle's bounding box min..max (radius: size)
  circle_stroke, // the same, outlined with thickness
  checkbox,      // min..max, checked in `flag`
  link_area,     // hit box of a piece of link text; ref: the link
  jump_area,     // hit box of a way to another place in the document; ref: the block it leads to
  image,         // min..max; ref: the image's link (destination, alt text)
  code_block,    // the box min..max of a code block; text: its code (in the document's text); ref: the block;
                 // size: the inner padding
};

// A document may have millions of ops: fields are ordered so as to leave
// the least padding.
struct Op {
  ImVec2 min, max;  // relative to the block's top-left corner
  std::string_view text;
  ImFont* font = nullptr;
  // Text in a script that needs shaping: its glyphs, drawn by id from
  // `font`, in display order; null for text drawn by code point.
  const ui::ShapedText* glyphs = nullptr;
  float size = 0.0f;
  float thickness = 0.0f;
  float rounding = 0.0f;
  union {
    Index ref = no_index;  // link_area, jump_area, image, code_block: see OpKind
    // text: the position of the first byte of `text` in Document::text, so
    // the op shows [text_begin, text_begin + text.size()); no_index for
    // words of the view's own (list numbers, alert titles, ways back),
    // which no position reaches.
    Index text_begin;
  };
  float clip_right = FLT_MAX;  // x beyond which the op is cut off
  // A text op's line box, from its line's top to the next line's top,
  // relative to the block's top: what a selection of it covers, so the
  // lines of a selected paragraph meet with no gap between them.
  float line_top = 0.0f, line_bottom = 0.0f;
  OpKind kind = OpKind::text;
  ColorRole role = ColorRole::text;
  bool flag = false;
};

// One unit, laid out: ops sorted by their top edge. reach[i] is the lowest
// bottom edge among ops[0..i], so the ops that meet a band of the unit are
// found by binary search, even past tall ops that began
// above it (a code block's box, a quote's bar).
struct LaidUnit {
  std::vector<Op> ops;
  std::vector<float> reach;
  float height = 0.0f;
  // The tallest text op: the ops of a line of text all start within this
  // distance above any point of it.
  float text_height = 0.0f;
  // Where each block the unit holds starts, from its first (see
  // blocks_of): block first + k at [k]. A nested block's space above it is
  // counted in.
  std::vector<float> tops;
  // Where each table cell the unit holds stands across, from the area's
  // left: block first + k at [k], left in x and right in y; (0, 0) for a
  // cell cut off at the area's right edge. Empty when the unit holds no
  // cells: its blocks span the area.
  std::vector<ImVec2> cell_spans;
};

// Strings made during layout (list numbers, alert titles) and shaped
// glyphs live here, so ops can point at them; the deques keep them in
// place as they grow.
struct StringArena {
  std::deque<std::string> strings;
  std::deque<ui::ShapedText> shaped;

  void clear() {
    strings.clear();
    shaped.clear();
  }
};

// What the runs of a huge table share, so their columns line up: cells
// never wrap, so it holds at any width for the same faces and sizes, unless
// a cell holds an image, whose size may follow the width.
struct TableGrid {
  std::vector<float> column_width;
  std::vector<float> row_height;  // every row's, the header's first
  float right = 0.0f;   // the frame's inside right edge, from the first column's left
  float height = 0.0f;  // the whole table's, frame included
  bool holds_images = false;
};

// A table's grid measured a slice of cells at a time, so that no frame
// measures all of a huge table: until `done`, the grid holds the rows
// measured so far and counts the others one line high.
struct TableMeasure {
  Index table = 0;
  Index next = 0;  // the first row not measured yet
  std::size_t rows = 0;
  TableGrid grid;
  bool done = false;
};

TableMeasure start_table_measure(const Document& doc, Index table);
// Measures about `cells` more cells, whole rows at a time, without keeping
// their ops.
void measure_table_cells(const Document& doc, float width, const LayoutStyle& style, TableMeasure& measure,
                         std::size_t cells);

// Lays out the top-level block `top` (a child of the document root) at the
// given width.
LaidUnit lay_out_block(const Document& doc, Index top, float width, const LayoutStyle& style, StringArena& arena);
// A run of a table's rows takes its columns from `grid`, or measures the
// whole table when it is null.
LaidUnit lay_out_unit(const Document& doc, const Unit& unit, float width, const LayoutStyle& style,
                       StringArena& arena, const TableGrid* grid = nullptr);

// The padding inside a code block's box, above its first line and below its
// last.
inline constexpr float code_padding_pt = 6.0f;

// Vertical gap between consecutive blocks.
float block_gap(const LayoutStyle& style);

}  // namespace markdown
