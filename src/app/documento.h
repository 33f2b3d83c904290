// What the document panel shows of the text.
#pragma once

#include <string_view>

#include "ui/area.h"
#include "ui/context.h"

// Draws the text into the area's width, in the body style.
void desenhar_documento(ui::Context& contexto, const ui::Area& area, std::string_view conteudo);
