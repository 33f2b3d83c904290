// What the document panel shows of the text.
#pragma once

#include <cstdint>
#include <string_view>

#include "markdown/view/view.h"
#include "ui/area.h"
#include "ui/context.h"

// Renders the text as Markdown into the area's width with the view the
// caller keeps, which changes `revisao` whenever it changes the text.
void desenhar_documento(ui::Context& contexto, const ui::Area& area, std::string_view conteudo,
                        std::uint64_t revisao, markdown::View& vista);

// What the panel shows while the README is still being read.
void desenhar_espera(ui::Context& contexto);
