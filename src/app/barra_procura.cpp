/*
 * Runs the find bar in two steps that share one Procura and the view. teclas_de_procura goes
 * first, before layout: it opens or closes the bar and hands the view its query.
 * desenhar_barra_procura then draws the field over the finished document, edits the same Procura
 * and passes changes on to the view, asking for the frame to be built again when the highlights
 * may have moved. The count is worded from the view's find_status() and returned with the field's
 * box for screen readers.
 */
#include "app/barra_procura.h"

#include <algorithm>

#include "markdown/model/plain_text.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace {

constexpr float tamanho_texto_pt = 11.5f;
constexpr float largura_campo_pt = 220.0f;
// Room kept for the count, so the bar does not change width as it grows.
constexpr float largura_contagem_pt = 110.0f;
constexpr float margem_pt = 6.0f;
// Between the bar and the document area's top and its scroll bar.
constexpr float afastamento_pt = 6.0f;
const std::string dica_exata = "Distinguir mai\u00FAsculas de min\u00FAsculas";
const std::string botao_exata = "Aa";

}  // namespace

// A trailing ellipsis marks a search still running, so its total may grow: "3 de 17…" becomes "3
// de 17" once it ends. With matches but no current one (current is 0) the position is an ellipsis
// too, as in "… de 17". "Sem resultados" waits until the search is over.
std::string contagem_de_procura(const std::string& texto, const markdown::FindStatus& estado) {
  if (texto.empty()) return {};
  if (estado.count == 0) return estado.searching ? "\u2026" : "Sem resultados";
  const std::string total = std::to_string(estado.count) + (estado.searching ? "\u2026" : "");
  if (estado.current == 0) return "\u2026 de " + total;
  return std::to_string(estado.current) + " de " + total;
}

// The order matters: Ctrl+F may replace the query, Esc may close the bar, and only then does the
// view get the query or the end of the search. Closing keeps procura.texto, so the next Ctrl+F
// without a selection offers the last query again.
void teclas_de_procura(ui::Context& contexto, Procura& procura, markdown::View& vista) {
  if (contexto.chord_went_down(ImGuiMod_Ctrl | ImGuiKey_F)) {
    procura.aberta = true;
    procura.focar = true;
    // Selected text is what to look for: its first line, as a match never
    // spans two blocks.
    const markdown::Span selecao = vista.selection();
    if (!selecao.empty()) {
      std::string texto = markdown::copy_text(vista.document(), selecao);
      // find gives npos when there is no line feed, and min turns that into the full size;
      // resize(npos) would throw. "abc\ndef" is cut at 3, leaving "abc".
      texto.resize(std::min(texto.find('\n'), texto.size()));
      // A selection that begins with a line feed has an empty first line, and the earlier query
      // stays.
      if (!texto.empty()) procura.texto = std::move(texto);
    }
  }
  // Also drops the focus request of a Ctrl+F in the same frame, as no field will be drawn to use
  // it up.
  if (procura.aberta && contexto.key_went_down(ImGuiKey_Escape)) {
    procura.aberta = false;
    procura.focar = false;
  }
  // Reached on each call while the bar is closed, not just on the one that closes it.
  if (!procura.aberta) {
    vista.end_find();
    return;
  }
  // Called again with the same query for as long as the bar is open, so an unchanged query is the
  // usual case.
  vista.find(procura.texto, procura.exata);
  // Presses are netted: two of F3 and one of Shift+F3 step one match forward, and none at all
  // gives a step of 0.
  vista.find_step(contexto.times_went_down(ImGuiKey_F3) - contexto.times_went_down(ImGuiMod_Shift | ImGuiKey_F3));
}

ProcuraMostrada desenhar_barra_procura(ui::Context& contexto, const ui::Area& documento, Procura& procura,
                                       markdown::View& vista) {
  ProcuraMostrada mostrada;
  if (!procura.aberta) return mostrada;
  const ui::Style& estilo = contexto.style();
  const ui::Visuals& visuais = estilo.visuals;
  const ui::FontFace familia{estilo.font_of(ui::text_style::body, ui::FontId{}).family};
  const ui::TextLook campo{contexto.font(familia), tamanho_texto_pt, visuais.text_color()};
  const ui::TextLook rotulo{campo.font, tamanho_texto_pt, visuais.weak_text_color()};
  const float altura = estilo.spacing.interact_size.y;
  const float espaco = estilo.spacing.item_spacing.x;
  const float largura_exata = ui::text_extent(rotulo, botao_exata).x;
  // Field, count and "Aa" with the two gaps between them and a margin at each side: with gaps of 8
  // and an "Aa" 14 wide, 220 + 110 + 14 + 16 + 12 = 372.
  const ImVec2 tamanho(largura_campo_pt + largura_contagem_pt + largura_exata + 2 * espaco + 2 * margem_pt,
                       altura + 2 * margem_pt);
  // The box's top right corner: its own width is not subtracted here.
  const ImVec2 canto(documento.max.x - estilo.spacing.scroll_bar_width_pt - afastamento_pt,
                     documento.min.y + afastamento_pt);
  const ui::FrameLook moldura{ui::Margin::same(margem_pt), visuais.faint_bg_color};
  ui::floating_box(contexto, "barra_procura", canto, tamanho, moldura, [&](const ui::Area& area) {
    ui::Row linha(area.min, area.width(), altura, espaco);
    const float altura_campo = ImGui::GetFrameHeight();
    const ImVec2 no_campo = linha.place_left(ImVec2(largura_campo_pt, altura_campo));
    const ui::FieldResponse resposta =
        ui::text_field_at(contexto, "procura", no_campo, largura_campo_pt, campo, procura.texto, "Procurar",
                          procura.focar);
    // Asked for once only; left set, the field would take the keyboard and select its text again
    // in each frame, and typing would replace it.
    procura.focar = false;
    mostrada.campo = ui::Area{no_campo, ImVec2(no_campo.x + largura_campo_pt, no_campo.y + altura_campo)};
    mostrada.com_teclado = resposta.has_keyboard;
    // Before the step below, so an Enter in the same frame moves through the matches of the new
    // query.
    if (resposta.changed) vista.find(procura.texto, procura.exata);
    vista.find_step(resposta.entered - resposta.shift_entered);
    // The document was drawn before the bar: build the frame again so the
    // one shown already has the new highlights.
    if (resposta.changed || resposta.entered + resposta.shift_entered > 0) contexto.note_layout_changed();

    const ui::Response exata = ui::toggle_button_at(
        contexto, "exata", linha.place_right(ui::text_extent(rotulo, botao_exata)), rotulo, botao_exata,
        procura.exata);
    ui::tooltip(contexto, exata, dica_exata);
    // The button was drawn with the old state; the frame built again shows it switched.
    if (exata.clicked) {
      procura.exata = !procura.exata;
      vista.find(procura.texto, procura.exata);
      contexto.note_layout_changed();
    }
    // Read after the changes above, so the text describes the query now in the field.
    const std::string contagem = contagem_de_procura(procura.texto, vista.find_status());
    mostrada.contagem = contagem;
    if (!contagem.empty()) {
      const ImVec2 tamanho_contagem = ui::text_extent(rotulo, contagem);
      // The full 110 is reserved whatever the text, which is then pushed to its right end: a count
      // 50 wide starts 60 into it, beside "Aa".
      const ImVec2 no_fim = linha.place_right(ImVec2(largura_contagem_pt, tamanho_contagem.y));
      ui::label_at(contexto, ImVec2(no_fim.x + largura_contagem_pt - tamanho_contagem.x, no_fim.y), rotulo,
                   contagem);
    }
  });
  return mostrada;
}
