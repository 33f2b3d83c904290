// Tab's walk: the document's links, jumps and copy buttons in order, then
// the bar's two buttons, and round again; Enter and Space press what it is
// on, Esc and any click let it go.
#pragma once

#include <cstdint>

#include "ui/context.h"

class MdApp;

// Which of the bar's buttons has the keyboard's focus; the document's own
// stops are the view's.
enum class FocoNaBarra : std::uint8_t { nenhum, recarregar, tema };

// Before anything is drawn, so the frame shows the focus where the keys
// took it. No key reaches it while a text field has the keyboard, and Esc
// closes an open find bar before it lets the focus go.
void teclas_de_foco(ui::Context& contexto, MdApp& app);
