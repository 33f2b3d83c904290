// The few widgets the program draws itself: labels and frameless buttons at
// an exact text size and colour, tooltips, a separator, and a row layout
// that fills from both ends.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "ui/color.h"
#include "ui/context.h"

namespace ui {

struct TextLook {
  ImFont* font = nullptr;
  float size_pt = 12.0f;
  Color32 color;
};

struct Response {
  ImVec2 min, max;
  bool hovered = false;
  bool clicked = false;  // primary button released over the widget
};

ImVec2 text_extent(const TextLook& look, std::string_view text);

// A one-line label with its top-left corner at pos; it can carry a tooltip.
Response label_at(Context& ctx, ImVec2 pos, const TextLook& look, std::string_view text);

// The text, or as much of its start and its end as fits in `max_width_pt`
// around an ellipsis; empty when not even the ellipsis fits.
std::string shortened_in_middle(const TextLook& look, std::string_view text, float max_width_pt);

// A button that is only its text: no frame, no fill, no padding, and the
// text keeps its colour while hovered or pressed.
Response text_button_at(Context& ctx, std::string_view id, ImVec2 pos, const TextLook& look, std::string_view text);

// A text button drawn on the active fill while `on`: a switch.
Response toggle_button_at(Context& ctx, std::string_view id, ImVec2 pos, const TextLook& look, std::string_view text,
                          bool on);

struct FieldResponse {
  bool changed = false;   // the text was edited
  // Enter's key-downs while the field had the keyboard, the system's
  // repeats included, without and with Shift held.
  int entered = 0;
  int shift_entered = 0;
  bool has_keyboard = false;
};

// A one-line text field `width_pt` wide at pos, showing `hint` while empty.
// With `take_keyboard` it takes the keyboard; whenever it takes it, all
// its text is selected.
// Enter keeps the keyboard in the field, the caret at the end.
// True while a text field has the keyboard: its keys are its own.
bool text_field_has_keyboard();

FieldResponse text_field_at(Context& ctx, std::string_view id, ImVec2 pos, float width_pt, const TextLook& look,
                            std::string& text, std::string_view hint, bool take_keyboard);

// Shows text in a tooltip at the pointer while it rests on the widget; the
// inner margin is the style's menu margin.
void tooltip(Context& ctx, const Response& widget, std::string_view text);
// Shows text in a tooltip now, its top-left corner at pos (screen points):
// a note on what the reader just did.
void tooltip_at(Context& ctx, ImVec2 pos, std::string_view text);

// A vertical line across [top, bottom] at x, in the non-interactive stroke.
// The ring drawn around what has the keyboard's focus, just outside the
// box min..max, in the palette's focus stroke.
void focus_ring(Context& ctx, ImVec2 min, ImVec2 max);
// A text caret: a bar in the text's colour from `top` down `height`
// points, on the current window's draw list.
void text_caret(Context& ctx, ImVec2 top, float height);

void vertical_separator_at(Context& ctx, float x, float top, float bottom);

// Places items of known size in one row of fixed height, from the left end
// and from the right end, each centred vertically, `spacing` apart.
class Row {
 public:
  Row(ImVec2 origin, float width, float height, float spacing);

  ImVec2 place_left(ImVec2 size);
  ImVec2 place_right(ImVec2 size);
  // The width left between the items placed from both ends, spacing to
  // each side taken off.
  float free_width() const;
  float top() const { return origin_.y; }
  float bottom() const { return origin_.y + height_; }
  // Reserves the row's box in the enclosing layout.
  void finish() const;

 private:
  ImVec2 origin_;
  float width_, height_, spacing_;
  float left_ = 0.0f, right_ = 0.0f;  // used widths from each end
  bool any_left_ = false, any_right_ = false;
};

}  // namespace ui
