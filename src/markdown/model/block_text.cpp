/*
 * Indexes one block's shown text so that characters, bytes of that text and positions in
 * Document::text convert into one another. The constructor counts code points, saves the byte of
 * every 64th one in checkpoints_, then turns the shown runs into stretches; that last step calls
 * character_of, which needs the finished count and checkpoints. Lookups start from a checkpoint
 * and walk, while position_of and character_at go through ShownText's own mapping.
 */
#include "markdown/model/block_text.h"

#include <algorithm>

namespace markdown {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a code point.
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

BlockText::BlockText(const Document& doc, Index block) : shown_(false) {
  std::vector<ShownText::RunStart> runs;
  shown_ = ShownText::of_block(doc, block, &runs);
  const std::string_view t = text();
  for (std::size_t b = 0; b < t.size(); ++b) {
    if (!starts_character(t[b])) continue;
    if (characters_ % step == 0) checkpoints_.push_back(static_cast<std::uint32_t>(b));
    ++characters_;
  }
  if (characters_ == 0) return;
  if (doc.blocks[block].kind == BlockKind::code_block) {
    stretches_.push_back({0, characters_, style_code});
    return;
  }
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Run& run = doc.runs[runs[k].run];
    const std::size_t end_byte = k + 1 < runs.size() ? runs[k + 1].shown : t.size();
    Stretch s;
    s.begin = character_of(runs[k].shown);
    s.end = end_byte < t.size() ? character_of(end_byte) : characters_;
    // A run that shows nothing would leave an empty stretch.
    if (s.begin == s.end) continue;
    s.style = static_cast<std::uint16_t>(run.style & ~style_alert_marker);
    if (run.kind == RunKind::image) {
      s.image = run.link;
      s.link = (run.style & style_link) ? run.outer_link : no_index;
    } else if (run.kind == RunKind::footnote_ref) {
      s.note = runs[k].run;
    } else {
      s.link = (run.style & style_link) ? run.link : no_index;
    }
    Stretch* last = stretches_.empty() ? nullptr : &stretches_.back();
    // Only plain text merges: two pictures side by side stay two stretches even when their links
    // are equal.
    if (last && last->end == s.begin && last->style == s.style && last->link == s.link &&
        last->image == no_index && s.image == no_index && last->note == no_index && s.note == no_index) {
      last->end = s.end;
    } else {
      stretches_.push_back(s);
    }
  }
}

std::size_t BlockText::byte_of(Index c) const {
  const std::string_view t = text();
  if (c >= characters_) return t.size();
  std::size_t b = checkpoints_[c / step];
  // For c = 130 the walk starts at checkpoint 2, character 128, and takes two steps.
  for (Index k = c % step; k > 0; --k)
    do ++b;
    while (b < t.size() && !starts_character(t[b]));
  return b;
}

Index BlockText::character_of(std::size_t byte) const {
  const std::string_view t = text();
  if (byte >= t.size()) return characters_;
  const auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), byte);
  // The last checkpoint at or before the byte; with valid UTF-8 the first is 0, so the subtraction
  // cannot wrap.
  const std::size_t k = static_cast<std::size_t>(after - checkpoints_.begin()) - 1;
  Index c = static_cast<Index>(k) * step;
  // Continuation bytes add nothing, so a byte inside a character yields that character.
  for (std::size_t b = checkpoints_[k] + 1; b <= byte; ++b)
    if (starts_character(t[b])) ++c;
  return c;
}

Index BlockText::position_of(Index c) const {
  const std::size_t size = text().size();
  if (size == 0) return 0;
  // Past the last character, the answer is where the last shown byte's source ends.
  if (c >= characters_) return shown_.source(size - 1, size).end;
  return shown_.source(byte_of(c), byte_of(c + 1)).begin;
}

Index BlockText::character_at(Index position) const { return character_of(shown_.shown_at(position)); }

const BlockText::Stretch& BlockText::stretch_at(Index c) const {
  static const Stretch none;
  const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), c,
                                      [](Index at, const Stretch& s) { return at < s.begin; });
  if (after == stretches_.begin()) return none;
  const Stretch& s = *(after - 1);
  return c < s.end ? s : none;
}

}  // namespace markdown
