// Alerts: a block quote whose first line is exactly one of five markers
// ("[!NOTE]" and the others, in any case) is shown with an icon and a title
// in place of that line. The parse finds them once (mark_alert); the
// layout and a copy read Block::alert, and the marker line's runs are not
// among a block's shown runs (shown_text.h).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "markdown/model/model.h"

namespace markdown {

struct AlertKind {
  std::string_view marker, icon, title;
};

// In the order of Alert, from Alert::note.
inline constexpr std::array<AlertKind, 5> alert_kinds{{
    {"[!NOTE]", "\u2755", "Note"},
    {"[!TIP]", "\U0001F4A1", "Tip"},
    {"[!IMPORTANT]", "\U0001F4AC", "Important"},
    {"[!WARNING]", "\u26A0", "Warning"},
    {"[!CAUTION]", "\U0001F534", "Caution"},
}};

// Which of alert_kinds an alert is; `alert` is not Alert::none.
inline std::size_t alert_index(Alert alert) { return static_cast<std::size_t>(alert) - 1; }
inline const AlertKind& kind_of(Alert alert) { return alert_kinds[alert_index(alert)]; }

// Makes the block quote `quote`, whose blocks are all in the document, an
// alert when the first line of its first paragraph is a marker: sets its
// Block::alert and marks that line's runs with style_alert_marker.
void mark_alert(Document& doc, Index quote);

}  // namespace markdown
