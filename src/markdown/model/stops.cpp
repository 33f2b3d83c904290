#include "markdown/model/stops.h"

#include <algorithm>
#include <tuple>

#include "markdown/model/shown_text.h"

namespace markdown {
namespace {

// The link a run shows: a picture inside a link opens the link around it.
Index link_of(const Run& run) {
  if (!(run.style & style_link)) return no_index;
  return run.kind == RunKind::image ? run.outer_link : run.link;
}

bool before(const Stop& a, const Stop& b) {
  return std::tie(a.block, a.way_back, a.item) < std::tie(b.block, b.way_back, b.item);
}

// Calls `visit` on each stop block b shows, in order, until it returns true.
template <class Visit>
void visit_stops(const Document& doc, Index b, Visit visit) {
  const Block& block = doc.blocks[b];
  if (block.kind == BlockKind::code_block && visit(Stop{Stop::copy_button, b, false, 0, b})) return;
  Index shown_link = no_index;
  for (const Index r : ShownRuns(doc, b)) {
    const Run& run = doc.runs[r];
    if (run.kind == RunKind::footnote_ref) {
      shown_link = no_index;
      if (run.footnote_number < 1 || run.footnote_number > doc.footnotes.size()) continue;
      if (visit(Stop{Stop::jump, b, false, r, doc.footnotes[run.footnote_number - 1]})) return;
      continue;
    }
    const Index link = link_of(run);
    if (link != no_index && link != shown_link && visit(Stop{Stop::link, b, false, r, link})) return;
    shown_link = link;
  }
  // The ways back of a note come after everything in it: after its last
  // block, which may lie deep inside it.
  for (Index p = b; p != no_index && doc.blocks[p].end == b + 1; p = doc.blocks[p].parent) {
    if (doc.blocks[p].kind != BlockKind::footnote_definition) continue;
    const std::uint32_t number = doc.blocks[p].footnote_number;
    const auto refs = std::equal_range(
        doc.footnote_refs.begin(), doc.footnote_refs.end(), FootnoteRef{number, 0, 0},
        [](const FootnoteRef& x, const FootnoteRef& y) { return x.number < y.number; });
    for (auto ref = refs.first; ref != refs.second; ++ref) {
      const auto k = static_cast<Index>(ref - refs.first);
      if (visit(Stop{Stop::jump, b, true, k, ref->block})) return;
    }
  }
}

// The stop nearest `from` down the document (up it when `backward`);
// from none, the first (the last).
Stop step(const Document& doc, const Stop& from, bool backward) {
  const auto blocks = static_cast<Index>(doc.blocks.size());
  const bool anywhere = from.kind == Stop::none;
  Index b = from.block != no_index ? from.block - (anywhere && backward ? 1 : 0) : backward ? blocks - 1 : 0;
  // Going up, b wraps past 0 to more than any block.
  for (; b < blocks; backward ? --b : ++b) {
    Stop found;
    visit_stops(doc, b, [&](const Stop& s) {
      const bool beyond = anywhere || (backward ? before(s, from) : before(from, s));
      if (beyond) found = s;
      // Down, the first stop past `from` is the one; up, the last stop
      // before it, which the first one not before it follows.
      return backward ? !beyond : beyond;
    });
    if (found.kind != Stop::none) return found;
  }
  return {};
}

}  // namespace

Stop next_stop(const Document& doc, const Stop& from) { return step(doc, from, false); }

Stop previous_stop(const Document& doc, const Stop& from) { return step(doc, from, true); }

namespace {

// The note a jump stop belongs to: the one a reference leads to, the one a
// way back leaves.
Index note_of(const Document& doc, const Stop& stop) {
  if (!stop.way_back) return stop.ref;
  Index p = stop.block;
  while (doc.blocks[p].kind != BlockKind::footnote_definition) p = doc.blocks[p].parent;
  return p;
}

std::string target_of(const Document& doc, const Stop& stop) {
  switch (stop.kind) {
    case Stop::link:
      return std::string(doc.slice(doc.links[stop.ref].destination));
    case Stop::jump:
      return std::string(doc.slice(doc.blocks[note_of(doc, stop)].footnote_label));
    case Stop::copy_button:
    case Stop::none:
      break;
  }
  return {};
}

}  // namespace

StopName name_of(const Document& doc, const Stop& stop) {
  StopName name{stop.kind, target_of(doc, stop), 0};
  for (Stop s = next_stop(doc, {}); s.kind != Stop::none && before(s, stop); s = next_stop(doc, s))
    if (s.kind == stop.kind && target_of(doc, s) == name.target) ++name.ordinal;
  return name;
}

Stop find_stop(const Document& doc, const StopName& name) {
  std::size_t seen = 0;
  for (Stop s = next_stop(doc, {}); s.kind != Stop::none; s = next_stop(doc, s))
    if (s.kind == name.kind && target_of(doc, s) == name.target && seen++ == name.ordinal) return s;
  return {};
}

}  // namespace markdown
