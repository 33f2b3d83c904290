/*
 * Builds the look in two independent parts: paleta returns the colours by value, and
 * ajustar_estilo edits sizes in place. aplicar_paleta joins them on the context, so a change of
 * theme needs just that one call.
 */
#include "app/paleta.h"

namespace {

using ui::Color32;

// Each cast keeps the low eight bits of its shift, so 0x20242B splits into 0x20, 0x24 and 0x2B,
// and bits above the 24th are dropped.
constexpr Color32 hex(std::uint32_t rgb) {
  return Color32::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                      static_cast<std::uint8_t>(rgb));
}

}  // namespace

ui::Visuals paleta(bool escuro) {
  ui::Visuals v = escuro ? ui::Visuals::dark() : ui::Visuals::light();
  v.panel_fill = escuro ? hex(0x20242B) : hex(0xF7F8FA);
  v.faint_bg_color = escuro ? hex(0x262B33) : hex(0xECEFF4);
  v.extreme_bg_color = escuro ? hex(0x181C23) : hex(0xFFFFFF);
  v.code_bg_color = escuro ? hex(0x242933) : hex(0xF0F2F6);
  v.hyperlink_color = escuro ? hex(0x7FB5FF) : hex(0x1B5EC9);
  v.widgets.noninteractive.bg_stroke = {1.5f, escuro ? hex(0x343B47) : hex(0xD0D7DE)};
  // One accent serves both themes here; the state shows in the opacity, 0.28 when hovered and 0.55
  // when active.
  v.widgets.hovered.bg_fill = Color32::at_opacity(cor_destaque, 0.28f);
  v.widgets.active.bg_fill = Color32::at_opacity(cor_destaque, 0.55f);
  if (escuro) {
    // The light palette keeps the standard light button fills.
    v.widgets.hovered.weak_bg_fill = hex(0x2E3540);
    v.widgets.active.weak_bg_fill = hex(0x384250);
  }
  v.selection.bg_fill = Color32::at_opacity(cor_destaque, 0.35f);
  v.selection.stroke = {1.0f, cor_destaque};
  // The accent is too pale on the light panel for a ring a reader must find.
  v.focus_stroke = {2.0f, escuro ? cor_destaque : hex(0x1A56B8)};
  return v;
}

// Sets absolute values rather than scaling the old ones, so applying it again on a later theme
// change gives the same result.
void ajustar_estilo(ui::Style& estilo) {
  estilo.spacing.item_spacing = {10.0f, 12.0f};
  estilo.spacing.button_padding = {12.0f, 8.0f};
  // Only y is set; x keeps the value the style already had.
  estilo.spacing.interact_size.y = 32.0f;
  estilo.spacing.window_margin = ui::Margin::same(14.0f);
  estilo.spacing.menu_margin = {14.0f, 14.0f, 12.0f, 12.0f};
  using ui::FontFamily;
  estilo.text_styles[ui::text_style::body] = {15.0f, FontFamily::proportional};
  estilo.text_styles[ui::text_style::button] = {14.0f, FontFamily::proportional};
  estilo.text_styles[ui::text_style::small] = {12.0f, FontFamily::proportional};
  estilo.text_styles[ui::text_style::heading] = {22.0f, FontFamily::proportional};
  estilo.text_styles[ui::text_style::monospace] = {14.0f, FontFamily::monospace};
}

void aplicar_paleta(ui::Context& contexto, bool escuro) {
  // Goes first: the two calls below name no theme and act on the style of the one selected here.
  contexto.set_theme_preference(escuro ? ui::ThemePreference::dark : ui::ThemePreference::light);
  contexto.set_visuals(paleta(escuro));
  contexto.edit_style(ajustar_estilo);
}
