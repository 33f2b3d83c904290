// Where the keyboard's focus stops in a document, in the order a reader
// meets them: links (however many pieces, lines or pictures show one),
// footnote references and each way back from a note, and code blocks' copy
// buttons. Found from the model alone, so stepping to the next stop of a
// large document lays out nothing but the unit that shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "markdown/model/model.h"

namespace markdown {

struct Stop {
  enum Kind : std::uint8_t { none, link, jump, copy_button } kind = none;
  // The block that shows the stop: a text block, a code block, or for a
  // way back the last block of its note, after whose content it comes.
  Index block = no_index;
  bool way_back = false;
  // link, jump: the run it starts at; way back: which reference to the
  // note it leads to, from 0; copy_button: 0.
  Index item = 0;
  // link: into Document::links; jump: the block it leads to; copy_button:
  // the code block.
  Index ref = no_index;

  bool operator==(const Stop&) const = default;
};

// The stop after `from`, or the first one when `from` is none; none past
// the last. A none with a block stands just before that block.
Stop next_stop(const Document& doc, const Stop& from);
// The stop before `from`, or the last one when `from` is none (the last
// before its block, if it has one); none before the first.
Stop previous_stop(const Document& doc, const Stop& from);

// A stop as a reader knows it across a reload: its kind, what it leads to
// (a link's destination, a note's label; nothing for a copy button), and
// how many stops of the same kind leading there come before it.
struct StopName {
  Stop::Kind kind = Stop::none;
  std::string target;
  std::size_t ordinal = 0;
};
StopName name_of(const Document& doc, const Stop& stop);
// The stop of that name in doc, or none when it has none.
Stop find_stop(const Document& doc, const StopName& name);

}  // namespace markdown
