// AtkText over a node's Text: the calls a screen reader makes to read a
// paragraph by character, word, sentence and line, to hear its looks, and
// to find its characters on the screen.
#include "access/text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "access/peer.h"
#include "text/utf8.h"
#include "text/word_breaks.h"

namespace accessibility {
namespace {

// Dereferences text() without a check, so these calls need a node that has a text. A node that is
// Gone still answers with an empty one, which lets a client holding a defunct object ask on.
const Text& text_of(AtkText* object) { return *peer_of(object).node->text(); }

// The upper bound is characters() itself, the place after the last character: with 5 characters, 9
// becomes 5 and -2 becomes 0.
int clamp_offset(const Text& text, int offset) { return std::clamp(offset, 0, text.characters()); }

// Takes character offsets and cuts by bytes. begin must not exceed end, for the unsigned
// difference would wrap to a huge length. The string is newly allocated and the caller frees it
// with g_free.
gchar* copy(const Text& text, int begin, int end) {
  const std::size_t from = text.byte_of(begin), to = text.byte_of(end);
  return g_strndup(text.utf8().data() + from, to - from);
}

// True for letters and digits only; spaces and punctuation are not. `byte` must be where a
// character starts; decode moves its index on, hence the copy.
bool is_word_character(std::string_view utf8, std::size_t byte) {
  std::size_t at = byte;
  const char32_t c = ::text::utf8::decode(utf8, at);
  return g_unichar_isalnum(static_cast<gunichar>(c));
}

// A negative end means the end of the text. start is held to end after both are clamped, so a
// reversed range gives an empty string: of 10 characters, start 8 and end 3 copy [3, 3).
gchar* get_text(AtkText* object, gint start, gint end) {
  const Text& text = text_of(object);
  const int last = end < 0 ? text.characters() : clamp_offset(text, end);
  const int first = std::min(clamp_offset(text, start), last);
  return copy(text, first, last);
}

gint get_character_count(AtkText* object) { return text_of(object).characters(); }

// Here characters() is out of range, not clamped: no character stands there, and 0 says so.
gunichar get_character_at_offset(AtkText* object, gint offset) {
  const Text& text = text_of(object);
  if (offset < 0 || offset >= text.characters()) return 0;
  std::size_t at = text.byte_of(offset);
  return static_cast<gunichar>(::text::utf8::decode(text.utf8(), at));
}

// An offset outside the text is clamped before piece_at sees it. At the very end a character's
// piece is empty, so the string is "" and start equals end.
gchar* get_string_at_offset(AtkText* object, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const Text& text = text_of(object);
  const auto [first, last] = piece_at(text, clamp_offset(text, offset), granularity);
  if (start) *start = first;
  if (end) *end = last;
  return copy(text, first, last);
}

// The START and END kinds of a boundary come to one granularity, so the older boundary call and
// the string call give the same piece.
AtkTextGranularity granularity_of(AtkTextBoundary boundary) {
  switch (boundary) {
    case ATK_TEXT_BOUNDARY_CHAR: return ATK_TEXT_GRANULARITY_CHAR;
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END: return ATK_TEXT_GRANULARITY_WORD;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
    case ATK_TEXT_BOUNDARY_SENTENCE_END: return ATK_TEXT_GRANULARITY_SENTENCE;
    case ATK_TEXT_BOUNDARY_LINE_START:
    case ATK_TEXT_BOUNDARY_LINE_END: return ATK_TEXT_GRANULARITY_LINE;
  }
  return ATK_TEXT_GRANULARITY_CHAR;
}

gchar* get_text_at_offset(AtkText* object, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  return get_string_at_offset(object, offset, granularity_of(boundary), start, end);
}

gint get_caret_offset(AtkText* object) { return text_of(object).caret(); }

// TRUE means the move is queued, not done. A negative offset is refused only while there is no
// caret; with one, it is clamped to 0.
gboolean set_caret_offset(AtkText* object, gint offset) {
  const Text& text = text_of(object);
  if (text.caret() < 0 && offset < 0) return FALSE;
  // Moved in the next frame, where the program handles its own keys; the
  // object may have gone by then (a reload).
  g_object_ref(object);
  peer_of(object).tree->run_in_next_frame([object, offset] {
    // The text is looked up and the offset clamped again, for the node may have been replaced, or
    // its text grown shorter, since the client asked.
    const Text& now = text_of(object);
    now.place_caret(clamp_offset(now, offset));
    // Gives back the reference taken before queuing, which kept the object alive until here.
    g_object_unref(object);
  });
  return TRUE;
}

// One selection at most; an empty one counts as none.
gint get_n_selections(AtkText* object) {
  const auto [begin, end] = text_of(object).selected();
  return begin < end ? 1 : 0;
}

// Only selection 0 can exist. Any other index, or an empty selection, gives null with both offsets
// zeroed.
gchar* get_selection(AtkText* object, gint selection, gint* start, gint* end) {
  const Text& text = text_of(object);
  const auto [begin, last] = text.selected();
  if (selection != 0 || begin >= last) {
    if (start) *start = 0;
    if (end) *end = 0;
    return nullptr;
  }
  if (start) *start = begin;
  if (end) *end = last;
  return copy(text, begin, last);
}

// The run's bounds are filled in even when it is plain and the set stays null, so a client can
// step from run to run by asking at each end.
AtkAttributeSet* get_run_attributes(AtkText* object, gint offset, gint* start, gint* end) {
  const Text& text = text_of(object);
  const Look look = text.look_at(clamp_offset(text, offset));
  if (start) *start = look.begin;
  if (end) *end = look.end;
  AtkAttributeSet* set = nullptr;
  if (look.bold) set = add_attribute(set, atk_text_attribute_get_name(ATK_TEXT_ATTR_WEIGHT), "700");
  if (look.italic) set = add_attribute(set, atk_text_attribute_get_name(ATK_TEXT_ATTR_STYLE), "italic");
  if (look.strikethrough) set = add_attribute(set, atk_text_attribute_get_name(ATK_TEXT_ATTR_STRIKETHROUGH), "true");
  if (look.code) set = add_attribute(set, atk_text_attribute_get_name(ATK_TEXT_ATTR_FAMILY_NAME), "monospace");
  if (look.link) set = add_attribute(set, atk_text_attribute_get_name(ATK_TEXT_ATTR_UNDERLINE), "single");
  return set;
}

AtkAttributeSet* get_default_attributes(AtkText*) { return nullptr; }

// Points of the window to pixels in the coordinates asked for.
void to_pixels(AtkText* object, const Box& box, AtkCoordType coords, gint* x, gint* y, gint* width, gint* height) {
  // Scales points to pixels first, then moves the origin: at 1.5 pixels a point, x 10 is 15 in the
  // window, and 115 on the screen when the window stands at 100.
  const shell::ScreenPlace place = place_of(*peer_of(object).tree);
  const auto px = [&](float pt) { return static_cast<gint>(std::lround(pt * place.px_per_pt)); };
  gint left = px(box.x), top = px(box.y);
  if (coords == ATK_XY_SCREEN) {
    left += place.x_px;
    top += place.y_px;
  } else if (coords == ATK_XY_PARENT && ATK_IS_COMPONENT(object)) {
    gint own_x = 0, own_y = 0;
    atk_component_get_extents(ATK_COMPONENT(object), &own_x, &own_y, nullptr, nullptr, ATK_XY_WINDOW);
    left -= own_x;
    top -= own_y;
  }
  if (x) *x = left;
  if (y) *y = top;
  if (width) *width = px(box.width);
  if (height) *height = px(box.height);
}

// A character that is not drawn gets a default Box, which goes through the same conversion as a
// real one.
void get_character_extents(AtkText* object, gint offset, gint* x, gint* y, gint* width, gint* height,
                           AtkCoordType coords) {
  const Text& text = text_of(object);
  const int at = clamp_offset(text, offset);
  to_pixels(object, text.range_box(at, at + 1).value_or(Box{}), coords, x, y, width, height);
}

void get_range_extents(AtkText* object, gint start, gint end, AtkCoordType coords, AtkTextRectangle* rect) {
  const Text& text = text_of(object);
  const int last = end < 0 ? text.characters() : clamp_offset(text, end);
  const int first = std::min(clamp_offset(text, start), last);
  to_pixels(object, text.range_box(first, last).value_or(Box{}), coords, &rect->x, &rect->y, &rect->width,
            &rect->height);
}

// The inverse of to_pixels, so in the opposite order: the window's place comes off in pixels, then
// the scale divides. Screen x 115, window at 100 and scale 1.5 give 10 points.
gint get_offset_at_point(AtkText* object, gint x, gint y, AtkCoordType coords) {
  const shell::ScreenPlace place = place_of(*peer_of(object).tree);
  float px = static_cast<float>(x), py = static_cast<float>(y);
  if (coords == ATK_XY_SCREEN) {
    px -= static_cast<float>(place.x_px);
    py -= static_cast<float>(place.y_px);
  }
  return text_of(object).offset_at(px / place.px_per_pt, py / place.px_per_pt);
}

// What a defunct object's text is.
class NoText : public Text {
 public:
  // Zero characters and zero bytes agree, so offsets clamp to 0 and copy yields an empty string.
  std::string_view utf8() const override { return {}; }
  int characters() const override { return 0; }
  std::size_t byte_of(int) const override { return 0; }
  int offset_of(std::size_t) const override { return 0; }
  Look look_at(int) const override { return {}; }
  std::optional<Box> range_box(int, int) const override { return std::nullopt; }
  int offset_at(float, float) const override { return -1; }
  std::pair<int, int> line_at(int) const override { return {0, 0}; }
};

}  // namespace

// One stateless instance serves every defunct object, and the pointer is never null, as text_of
// requires.
const Text* Gone::text() const {
  static const NoText none;
  return &none;
}

std::pair<int, int> piece_at(const Text& text, int offset, AtkTextGranularity granularity) {
  const int count = text.characters();
  // Must come first: the cases below use count - 1, which would be -1.
  if (count == 0) return {0, 0};
  offset = std::clamp(offset, 0, count);
  const std::string_view utf8 = text.utf8();
  switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
      return offset < count ? std::pair{offset, offset + 1} : std::pair{count, count};
    case ATK_TEXT_GRANULARITY_WORD: {
      // Between words, the word before the offset.
      int at = std::min(offset, count - 1);
      while (at > 0 && !is_word_character(utf8, text.byte_of(at))) --at;
      // `at` now stands on a letter or digit, or at 0 if none came before. In "one, two", offset 4
      // (the space) steps back over the comma to 2, and the word found is "one".
      const auto [first, last] = ::text::word_around(utf8, text.byte_of(at));
      // With no word there, the piece is the single character, never an empty range.
      if (first >= last) return {at, at + 1};
      // Word bounds are bytes and go back to character offsets; a word reaching the end of the
      // text ends at count.
      return {text.offset_of(first), last >= utf8.size() ? count : text.offset_of(last)};
    }
    case ATK_TEXT_GRANULARITY_SENTENCE: {
      // An offset at the end belongs to the last sentence: with 20 characters, 20 looks at
      // character 19.
      const auto [first, last] = ::text::sentence_around(utf8, text.byte_of(std::min(offset, count - 1)));
      if (first >= last) return {0, count};
      return {text.offset_of(first), last >= utf8.size() ? count : text.offset_of(last)};
    }
    // Lines depend on the present layout, so only the text itself can tell them.
    case ATK_TEXT_GRANULARITY_LINE:
      return text.line_at(offset);
    case ATK_TEXT_GRANULARITY_PARAGRAPH:
      return {0, count};
  }
  return {0, count};
}

// Slots that would add, remove or change a selection stay unset, and ATK answers FALSE for those
// calls itself.
void init_text_interface(gpointer iface, gpointer) {
  auto* text = static_cast<AtkTextIface*>(iface);
  text->get_text = get_text;
  text->get_character_count = get_character_count;
  text->get_character_at_offset = get_character_at_offset;
  text->get_text_at_offset = get_text_at_offset;
  text->get_string_at_offset = get_string_at_offset;
  text->get_caret_offset = get_caret_offset;
  text->set_caret_offset = set_caret_offset;
  text->get_n_selections = get_n_selections;
  text->get_selection = get_selection;
  text->get_run_attributes = get_run_attributes;
  text->get_default_attributes = get_default_attributes;
  text->get_character_extents = get_character_extents;
  text->get_range_extents = get_range_extents;
  text->get_offset_at_point = get_offset_at_point;
}

}  // namespace accessibility
