// What an op is painted with, named by its part in the document rather than
// by a colour: the palette in force turns roles into colours when the op is
// drawn, so switching between the dark and the light palette keeps every
// laid-out block as it is.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "markdown/layout/highlight.h"
#include "ui/visuals.h"

namespace markdown {

enum class ColorRole : std::uint8_t {
  text,
  strong,
  weak,
  hyperlink,
  code_bg,     // behind inline code
  extreme_bg,  // a code block's box
  stroke,      // rules, outlines of code blocks and tables
  faint_bg,    // table stripes
  error,
  // The alerts', in the order of alert_kinds.
  alert_note,
  alert_tip,
  alert_important,
  alert_warning,
  alert_caution,
  // Code of a coloured language, by token.
  code_keyword,
  code_literal,
  code_comment,
  code_punctuation,
  code_plain,
  // Code whose fence names a language that is not coloured.
  code_unknown_language,
};

inline constexpr std::size_t color_role_count = static_cast<std::size_t>(ColorRole::code_unknown_language) + 1;

ColorRole alert_role(std::size_t alert_kind);
// The role of a token of code in the given language.
ColorRole code_role(TokenKind kind, Language lang);

// Every role's colour under one palette: made once a frame, looked up per op.
class RoleColors {
 public:
  explicit RoleColors(const ui::Visuals& visuals);
  ImU32 operator[](ColorRole role) const { return colors_[static_cast<std::size_t>(role)]; }

 private:
  std::array<ImU32, color_role_count> colors_{};
};

}  // namespace markdown
