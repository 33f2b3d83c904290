// What the document panel shows of the text.
#pragma once

#include <string_view>

#include "markdown/view.h"
#include "ui/area.h"
#include "ui/context.h"

// Renders the text as Markdown into the area's width; the view made anew
// each frame with its default options, the cache kept by the caller.
void desenhar_documento(ui::Context& contexto, const ui::Area& area, std::string_view conteudo,
                        markdown::ViewCache& cache);
