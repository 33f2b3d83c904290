/*
 * Hands the panel's two states, text and waiting, over to the Markdown view.
 */
#include "app/documento.h"

void desenhar_documento(ui::Context& contexto, const ui::Area&, std::string_view conteudo,
                        std::uint64_t revisao, markdown::View& vista) {
  vista.show(contexto, conteudo, revisao);
}

void desenhar_espera(ui::Context& contexto) { markdown::View::show_waiting(contexto); }
