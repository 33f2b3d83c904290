// The bar along the bottom edge: file name, path, counts and the two buttons.
#pragma once

#include <string>

#include "app/estatisticas.h"
#include "ui/area.h"
#include "ui/color.h"
#include "ui/context.h"

class MdApp;

// Every text of the bar is drawn in cor_fraca, read once at the start of
// the frame. A click on a button takes effect in the same frame.
void desenhar_barra_inferior(const ui::Area& area, MdApp& app, ui::Context& contexto, ui::Color32 cor_fraca);

// What the theme button does: the other palette, in force from this frame.
void alternar_tema(MdApp& app, ui::Context& contexto);

// "{} palavras · {} caracteres · {} linhas", always plural, no grouping.
std::string linha_de_estatisticas(const Estatisticas& e);
