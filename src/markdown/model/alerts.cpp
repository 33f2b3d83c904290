#include "markdown/model/alerts.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace markdown {

AlertMatch match_alert(const Document& doc, Index quote) {
  const Index first = quote + 1;
  if (first >= doc.blocks[quote].end || doc.blocks[first].parent != quote ||
      doc.blocks[first].kind != BlockKind::paragraph)
    return {};
  const Block& para = doc.blocks[first];
  std::string line;
  Index r = para.runs_begin;
  for (; r < para.runs_end; ++r) {
    const Run& run = doc.runs[r];
    if (run.kind == RunKind::soft_break || run.kind == RunKind::hard_break) break;
    if (run.kind != RunKind::text) return {};
    line += doc.slice(run.text);
  }
  std::transform(line.begin(), line.end(), line.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  for (std::size_t k = 0; k < alert_kinds.size(); ++k)
    if (line == alert_kinds[k].marker) return {&alert_kinds[k], k, r < para.runs_end ? r + 1 : r};
  return {};
}

Index first_drawn_run(const Document& doc, Index block) {
  const Block& b = doc.blocks[block];
  if (b.kind == BlockKind::paragraph && b.parent != no_index && b.parent + 1 == block &&
      doc.blocks[b.parent].kind == BlockKind::block_quote) {
    const AlertMatch match = match_alert(doc, b.parent);
    if (match.alert) return match.body_runs_begin;
  }
  return b.runs_begin;
}

}  // namespace markdown
