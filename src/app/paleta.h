// The viewer's two palettes and its typography and spacing.
#pragma once

#include "ui/color.h"
#include "ui/context.h"

// The accent of both palettes.
inline constexpr ui::Color32 cor_destaque = ui::Color32::rgb(0x5B, 0x9C, 0xF5);

// Selects the dark or light theme, installs the matching palette in its
// style and applies ajustar_estilo to it. The other theme's style is left
// exactly as it was.
void aplicar_paleta(ui::Context& contexto, bool escuro);

// The palette: the toolkit's standard visuals for the theme with the
// viewer's colours and strokes put in.
ui::Visuals paleta(bool escuro);

// Spacing and the five standard text styles, the same in both palettes.
void ajustar_estilo(ui::Style& estilo);
