/*
 * Maps alert kinds and code tokens to colour roles, and fills the table that gives each role its
 * colour under one palette. Layout goes through alert_role and code_role, which know no colours;
 * the RoleColors constructor fills its slots through alert_role and token_role too, so both sides
 * agree on which slot a token or alert uses. A role the constructor does not set stays 0, which is
 * fully transparent.
 */
#include "markdown/layout/color_roles.h"

#include "markdown/model/alerts.h"

namespace markdown {
namespace {

// The alerts look the same under either palette.
constexpr ImU32 alert_colors[] = {
    IM_COL32(10, 80, 210, 255), IM_COL32(0, 130, 20, 255), IM_COL32(150, 30, 140, 255),
    IM_COL32(200, 120, 0, 255), IM_COL32(220, 0, 0, 255),
};
// Compares counts only: the colours must also stand in the order of alert_kinds.
static_assert(std::size(alert_colors) == alert_kinds.size());

ImU32 to_imgui(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

// A token of a coloured language; whitespace has nothing to paint and
// goes with plain text.
ColorRole token_role(TokenKind kind) {
  switch (kind) {
    case TokenKind::keyword: return ColorRole::code_keyword;
    case TokenKind::literal: return ColorRole::code_literal;
    case TokenKind::comment: return ColorRole::code_comment;
    case TokenKind::punctuation: return ColorRole::code_punctuation;
    case TokenKind::plain:
    case TokenKind::whitespace: break;
  }
  return ColorRole::code_plain;
}

}  // namespace

static_assert(static_cast<std::size_t>(ColorRole::alert_caution) - static_cast<std::size_t>(ColorRole::alert_note) + 1 ==
              alert_kinds.size());

// The index must be below the size of alert_kinds, as nothing checks it here: 2 gives
// alert_important, but 5 would run on into code_keyword.
ColorRole alert_role(std::size_t alert_kind) {
  return static_cast<ColorRole>(static_cast<std::size_t>(ColorRole::alert_note) + alert_kind);
}

// The first two cases ignore the token's kind, so such a block has a single colour throughout.
ColorRole code_role(TokenKind kind, Language lang) {
  if (lang == Language::none) return ColorRole::text;
  if (lang == Language::other) return ColorRole::code_unknown_language;
  return token_role(kind);
}

RoleColors::RoleColors(const ui::Visuals& v) {
  const auto set = [this](ColorRole role, ImU32 color) { colors_[static_cast<std::size_t>(role)] = color; };
  set(ColorRole::text, v.text_color().to_imgui());
  set(ColorRole::strong, v.strong_text_color().to_imgui());
  set(ColorRole::weak, v.weak_text_color().to_imgui());
  set(ColorRole::hyperlink, v.hyperlink_color.to_imgui());
  set(ColorRole::code_bg, v.code_bg_color.to_imgui());
  set(ColorRole::extreme_bg, v.extreme_bg_color.to_imgui());
  set(ColorRole::stroke, v.widgets.noninteractive.bg_stroke.color.to_imgui());
  set(ColorRole::faint_bg, v.faint_bg_color.to_imgui());
  set(ColorRole::error, v.error_fg_color.to_imgui());
  for (std::size_t k = 0; k < std::size(alert_colors); ++k) set(alert_role(k), alert_colors[k]);
  const CodeTheme theme = v.dark_mode ? dark_code_theme() : light_code_theme();
  // Whitespace is left out because it shares the slot of plain, whose colour it would overwrite.
  for (const TokenKind kind :
       {TokenKind::keyword, TokenKind::literal, TokenKind::comment, TokenKind::punctuation, TokenKind::plain})
    set(token_role(kind), to_imgui(theme.color_of(kind)));
  set(ColorRole::code_unknown_language, to_imgui(unknown_language_color(v.dark_mode)));
}

}  // namespace markdown
