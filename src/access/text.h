// The text of a node, told by character offset (code points, as ATK
// counts), for AtkText: what it says, where each character is drawn, its
// lines as laid out and its runs of one look. Words and sentences are
// found here, by Unicode's rules, so every text finds them alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/node.h"

namespace accessibility {

// One look: the attributes a screen reader says ("bold", "link").
struct Look {
  int begin = 0, end = 0;  // offsets
  bool bold = false;
  bool italic = false;
  bool strikethrough = false;
  bool code = false;
  bool link = false;
};

class Text {
 public:
  virtual ~Text() = default;

  virtual std::string_view utf8() const = 0;
  virtual int characters() const = 0;
  // The byte of utf8() where the character at `offset` starts;
  // utf8().size() at characters().
  virtual std::size_t byte_of(int offset) const = 0;
  virtual int offset_of(std::size_t byte) const = 0;

  // The run of one look that holds `offset`.
  virtual Look look_at(int offset) const = 0;
  // The smallest box round where characters [begin, end) are drawn, in
  // points from the window's inner top-left; nothing while none of them
  // is on screen.
  virtual std::optional<Box> range_box(int begin, int end) const = 0;
  // The character under a point of the window; -1 for none.
  virtual int offset_at(float x, float y) const = 0;
  // The line, as laid out now, that holds `offset`: [begin, end).
  virtual std::pair<int, int> line_at(int offset) const = 0;
  // Where a reading caret stands; -1: there is none.
  virtual int caret() const { return -1; }
  // Puts the reading caret before character `offset`, nothing selected:
  // a client moving it. Called at the start of a frame.
  virtual void place_caret(int /*offset*/) const {}
  // The part of the selection in this text, [begin, end); begin == end
  // when none of it is.
  virtual std::pair<int, int> selected() const { return {0, 0}; }

  // A link in the text: its characters, where it leads, and the child
  // object that stands for it (role link, with the action a click does).
  struct Link {
    int begin = 0, end = 0;
    std::string uri;
    int child = 0;
  };
  // In order; read once, when the object is made.
  virtual std::vector<Link> links() const { return {}; }
};

// [begin, end) of the word, sentence, line or character at `offset`, as
// ATK's granularities ask (a word: the one that holds the offset, else the
// one before it).
std::pair<int, int> piece_at(const Text& text, int offset, AtkTextGranularity granularity);

}  // namespace accessibility
