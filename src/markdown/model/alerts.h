// Alerts: a block quote whose first line is exactly one of five markers
// ("[!NOTE]" and the others, in any case) is shown with an icon and a title
// in place of that line. Both the layout and the plain text of a copy
// recognise them here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "markdown/model/model.h"

namespace markdown {

struct AlertKind {
  std::string_view marker, icon, title;
};

inline constexpr std::array<AlertKind, 5> alert_kinds{{
    {"[!NOTE]", "\u2755", "Note"},
    {"[!TIP]", "\U0001F4A1", "Tip"},
    {"[!IMPORTANT]", "\U0001F4AC", "Important"},
    {"[!WARNING]", "\u26A0", "Warning"},
    {"[!CAUTION]", "\U0001F534", "Caution"},
}};

// The first line of a block quote's first paragraph, when it is exactly an
// alert marker: which alert (an index into alert_kinds), and the run where
// the body starts.
struct AlertMatch {
  const AlertKind* alert = nullptr;
  std::size_t kind = 0;
  Index body_runs_begin = 0;
};

AlertMatch match_alert(const Document& doc, Index quote);

// The first run of a text block that is drawn: an alert's marker line
// gives way to its icon and title.
Index first_drawn_run(const Document& doc, Index block);

}  // namespace markdown
