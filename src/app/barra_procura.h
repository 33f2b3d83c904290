// The find bar: Ctrl+F opens a field over the top right of the document,
// the view highlights what it holds, and the bar counts the matches and
// steps through them.
#pragma once

#include <optional>
#include <string>

#include "markdown/view/view.h"
#include "ui/area.h"
#include "ui/context.h"

struct Procura {
  bool aberta = false;
  std::string texto;
  bool exata = false;      // "Aa": case respected
  bool focar = false;      // the field takes the keyboard, its text selected, next frame
};

// Ctrl+F, F3 and Esc, before anything is laid out: the view finds with the
// query of this frame.
void teclas_de_procura(ui::Context& contexto, Procura& procura, markdown::View& vista);

// What the bar showed, for screen readers: where its field is (nothing
// while closed), the count beside it, and whether the field has the
// keyboard.
struct ProcuraMostrada {
  std::optional<ui::Area> campo;
  std::string contagem;
  bool com_teclado = false;
};

// The bar over the top right of `documento`, left of its scroll bar, when
// open. Enter and Shift+Enter in the field step through the matches.
ProcuraMostrada desenhar_barra_procura(ui::Context& contexto, const ui::Area& documento, Procura& procura,
                                       markdown::View& vista);

// What the bar's count says: "3 de 17", "Sem resultados", nothing for an
// empty query.
std::string contagem_de_procura(const std::string& texto, const markdown::FindStatus& estado);
