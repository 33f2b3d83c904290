// Text in scripts whose letters join, reorder or stack, turned into glyphs
// and positions by HarfBuzz, with the face and size it is drawn in. Each
// glyph keeps the byte offset of the text it came from (its cluster), so a
// position on screen maps back to the text.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/scripts.h"

struct hb_font_t;
struct hb_buffer_t;

namespace ui {

struct ShapedGlyph {
  ImWchar code = 0;       // glyph_id_base + glyph id, as the glyph-id font draws it
  float x = 0.0f;         // pen position plus offset, points right of the run's left edge
  float y = 0.0f;         // points below the run's top
  std::uint32_t cluster = 0;  // byte offset into the shaped text
};

// Glyphs in visual order, left to right, whatever the direction.
struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  float width = 0.0f;
};

class ShapingFace {
 public:
  // Null when the file cannot be read as a font.
  static std::unique_ptr<ShapingFace> open(const std::string& path, ImFont* glyph_font);
  ~ShapingFace();
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  ShapedText shape(std::string_view utf8, float size_pt, bool rtl, Script script) const;
  float width(std::string_view utf8, float size_pt, bool rtl, Script script) const;

  // From one shaping of the whole text: its width, and that of the glyphs
  // of its first `prefix_bytes` (a word without the spaces after it).
  struct Widths {
    float prefix = 0.0f;
    float whole = 0.0f;
  };
  Widths widths(std::string_view utf8, std::size_t prefix_bytes, float size_pt, bool rtl, Script script) const;

  // The font that draws this face's glyphs by id.
  ImFont* glyph_font() const { return glyph_font_; }
  const std::string& path() const { return path_; }
  // Points per font unit at a size: Dear ImGui's size is the ascender to
  // descender span, not the em.
  float points_per_unit(float size_pt) const { return size_pt / span_units_; }

 private:
  ShapingFace() = default;
  void run(std::string_view utf8, bool rtl, Script script) const;

  std::string path_;
  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  ImFont* glyph_font_ = nullptr;
  float span_units_ = 1.0f;
};

}  // namespace ui
