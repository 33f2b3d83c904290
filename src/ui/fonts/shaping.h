// Text in scripts whose letters join, reorder or stack, turned into glyphs
// and positions by HarfBuzz, with the face and size it is drawn in. Each
// glyph keeps the byte offset of the text it came from (its cluster), so a
// position on screen maps back to the text.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/scripts.h"
#include "ui/fonts/face_metrics.h"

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
  // Null when the file cannot be read as a font. With the body face's
  // metrics, the face is sized to the body's em (as its glyph font must be);
  // without, to its own ascender-to-descender span.
  static std::unique_ptr<ShapingFace> open(const std::string& path, ImFont* glyph_font,
                                           const std::optional<FaceMetrics>& body = std::nullopt);
  ~ShapingFace();
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  ShapedText shape(std::string_view utf8, float size_pt, bool rtl, text::Script script) const;
  float width(std::string_view utf8, float size_pt, bool rtl, text::Script script) const;

  // From one shaping of the whole text: its width, and that of the glyphs
  // of its first `prefix_bytes` (a word without the spaces after it).
  struct Widths {
    float prefix = 0.0f;
    float whole = 0.0f;
  };
  Widths widths(std::string_view utf8, std::size_t prefix_bytes, float size_pt, bool rtl, text::Script script) const;

  // Whether the face draws the character rather than its empty box: it has
  // a glyph for it, or it is a space or an invisible format character
  // (a joiner, a direction mark) that HarfBuzz turns into the face's space
  // or hides.
  bool draws(char32_t c) const;

  // The font that draws this face's glyphs by id.
  ImFont* glyph_font() const { return glyph_font_; }
  const std::string& path() const { return path_; }
  // Points per font unit at a size.
  float points_per_unit(float size_pt) const { return size_pt / span_units_; }
  // How far the face's letters and marks may reach above and below the
  // baseline at a size, as the face declares.
  float ascent_pt(float size_pt) const { return ascender_units_ * points_per_unit(size_pt); }
  float descent_pt(float size_pt) const { return descender_units_ * points_per_unit(size_pt); }

 private:
  ShapingFace() = default;
  void run(std::string_view utf8, bool rtl, text::Script script) const;

  std::string path_;
  hb_font_t* font_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  ImFont* glyph_font_ = nullptr;
  float span_units_ = 1.0f;  // font units one point of size spans
  float ascender_units_ = 0.0f;
  float descender_units_ = 0.0f;  // below the baseline, positive
};

}  // namespace ui
