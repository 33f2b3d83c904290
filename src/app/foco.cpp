#include "app/foco.h"

#include "app/barra_inferior.h"
#include "app/md_app.h"
#include "ui/widgets.h"

namespace {

// One press of Tab (Shift+Tab when `para_tras`): on through the document,
// into the bar past its last stop, from the bar into the document again.
void avancar(MdApp& app, bool para_tras) {
  markdown::View& vista = app.vista_markdown;
  FocoNaBarra& barra = app.foco_na_barra;
  const FocoNaBarra entrada = para_tras ? FocoNaBarra::tema : FocoNaBarra::recarregar;
  const FocoNaBarra saida = para_tras ? FocoNaBarra::recarregar : FocoNaBarra::tema;
  if (barra == entrada) {
    barra = saida;
  } else if (barra == saida || vista.key_focus().stop.block != markdown::no_index) {
    barra = FocoNaBarra::nenhum;
    if (!vista.move_key_focus(para_tras)) barra = entrada;
  } else if (para_tras) {
    // From nothing (not even a place a jump landed on), Shift+Tab starts
    // at the last stop of all.
    barra = FocoNaBarra::tema;
  } else if (!vista.move_key_focus(false)) {
    barra = FocoNaBarra::recarregar;
  }
}

void largar(MdApp& app) {
  app.foco_na_barra = FocoNaBarra::nenhum;
  app.vista_markdown.drop_key_focus();
}

}  // namespace

void teclas_de_foco(ui::Context& contexto, MdApp& app) {
  for (ImGuiMouseButton botao = 0; botao < ImGuiMouseButton_COUNT; ++botao)
    if (ImGui::IsMouseClicked(botao)) largar(app);
  if (ui::text_field_has_keyboard()) return;
  for (const ImGuiKeyChord tecla : contexto.keys_went_down()) {
    if (tecla == ImGuiKey_Tab || tecla == (ImGuiMod_Shift | ImGuiKey_Tab))
      avancar(app, tecla != ImGuiKey_Tab);
    else if (tecla == ImGuiKey_Escape && !app.procura.aberta)
      largar(app);
  }
  const bool enter = contexto.chord_went_down(ImGuiKey_Enter) || contexto.chord_went_down(ImGuiKey_KeypadEnter);
  const bool espaco = contexto.chord_went_down(ImGuiKey_Space);
  const markdown::Stop::Kind no_documento = app.vista_markdown.key_focus().stop.kind;
  const bool botao = app.foco_na_barra != FocoNaBarra::nenhum || no_documento == markdown::Stop::copy_button;
  if (!enter && !(espaco && botao)) return;
  // Space presses a button instead of paging the document.
  if (botao) contexto.take_key_downs(ImGuiKey_Space);
  switch (app.foco_na_barra) {
    case FocoNaBarra::recarregar:
      app.recarregar();
      break;
    case FocoNaBarra::tema:
      alternar_tema(app, contexto);
      break;
    case FocoNaBarra::nenhum:
      app.vista_markdown.press_key_focus();
      break;
  }
}
