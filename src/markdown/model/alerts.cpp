/*
 * Turns a block quote into an alert by joining the text runs of its first paragraph's first line,
 * upper-casing them and comparing the whole with the marker table.
 */
#include "markdown/model/alerts.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace markdown {

void mark_alert(Document& doc, Index quote) {
  const Index first = quote + 1;
  // A quote's first child comes right after it in doc.blocks; an empty quote ends before that
  // index.
  if (first >= doc.blocks[quote].end || doc.blocks[first].parent != quote ||
      doc.blocks[first].kind != BlockKind::paragraph)
    return;
  const Block& para = doc.blocks[first];
  std::string line;
  Index r = para.runs_begin;
  for (; r < para.runs_end; ++r) {
    const Run& run = doc.runs[r];
    if (run.kind == RunKind::soft_break || run.kind == RunKind::hard_break) break;
    // Any other kind of run before the break means the line is not exactly a marker.
    if (run.kind != RunKind::text) return;
    line += doc.slice(run.text);
  }
  std::transform(line.begin(), line.end(), line.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  for (std::size_t k = 0; k < alert_kinds.size(); ++k) {
    if (line != alert_kinds[k].marker) continue;
    doc.blocks[quote].alert = static_cast<Alert>(k + 1);
    // The line's break goes with it: the body starts on a line of its own.
    const Index body = r < para.runs_end ? r + 1 : r;
    for (Index m = para.runs_begin; m < body; ++m) doc.runs[m].style |= style_alert_marker;
    return;
  }
}

}  // namespace markdown
