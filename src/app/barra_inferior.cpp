/*
 * Lays out the bottom bar in one pass over a ui::Row and notes in app.mostrado the box, text and
 * tooltip of its texts and buttons, which the accessibility tree reports. The name goes in from
 * the left, then the buttons, separator and counts from the right, and the path gets the width
 * that remains, so the order of the calls is the layout. Theme, focus, path and counts are read
 * from MdApp while drawing. A click acts in the middle of the pass, through alternar_tema or
 * app.recarregar(), the same calls that teclas_de_foco makes for the keyboard.
 */
#include "app/barra_inferior.h"

#include "app/caminho.h"
#include "app/md_app.h"
#include "app/paleta.h"
#include "ui/widgets.h"

namespace {

constexpr float tamanho_texto_pt = 11.5f;
constexpr float tamanho_recarregar_pt = 12.0f;
// Width a separator takes in the row; the line runs down its middle.
constexpr float largura_separador_pt = 6.0f;

// In place of the counts while a large README is still being read.
const std::string a_contar_texto = "a contar palavras, caracteres e linhas\u2026";

// Plain text that nothing ties to the key handling: a key changed in teclas_de_procura or
// teclas_de_foco has to be changed here by hand.
const std::string dica_do_nome =
    "Teclas do documento:\n"
    "\u2191 \u2193  tr\u00EAs linhas\n"
    "PgUp PgDn, Espa\u00E7o, Shift+Espa\u00E7o  uma p\u00E1gina\n"
    "Home End  in\u00EDcio e fim\n"
    "Alt+\u2190 Alt+\u2192, Retrocesso, bot\u00F5es do rato  voltar e avan\u00E7ar nas liga\u00E7\u00F5es\n"
    "Ctrl+= Ctrl+\u2212 Ctrl+0, Ctrl+roda  ampliar, reduzir, 100 %\n"
    "Ctrl+A, Ctrl+C  selecionar tudo, copiar\n"
    "Ctrl+F, Enter, Shift+Enter, F3, Esc  procurar, seguinte, anterior, fechar\n"
    "H, L, T (com Shift, para tr\u00E1s)  t\u00EDtulo, lista, tabela seguinte\n"
    "F7  cursor de leitura: setas, Ctrl+setas, Home End; com Shift, seleciona\n"
    "Tab, Shift+Tab  liga\u00E7\u00E3o ou bot\u00E3o seguinte, anterior\n"
    "Enter  seguir a liga\u00E7\u00E3o ou premir o bot\u00E3o; Espa\u00E7o  premir o bot\u00E3o; Esc  largar\n"
    "F5  recarregar (o ficheiro \u00E9 vigiado: o que lhe for gravado aparece sozinho)";

ui::Area area_de(const ui::Response& resposta) { return {resposta.min, resposta.max}; }

}  // namespace

void alternar_tema(MdApp& app, ui::Context& contexto) {
  // Flipped before the call, because aplicar_paleta is given the theme to change to, not the one
  // being left.
  app.tema_escuro = !app.tema_escuro;
  aplicar_paleta(contexto, app.tema_escuro);
}

// Numbers go in as they are, so {1, 1234, 1} reads "1 palavras · 1234 caracteres · 1 linhas".
std::string linha_de_estatisticas(const Estatisticas& e) {
  return std::to_string(e.palavras) + " palavras \u00B7 " + std::to_string(e.caracteres) + " caracteres \u00B7 " +
         std::to_string(e.linhas) + " linhas";
}

void desenhar_barra_inferior(const ui::Area& area, MdApp& app, ui::Context& contexto, ui::Color32 cor_fraca) {
  const ui::Style& estilo = contexto.style();
  // Takes only the family from the style; the sizes are the bar's own constants.
  const auto familia = [&](const std::string& text_style) {
    return ui::FontFace{estilo.font_of(text_style, ui::FontId{}).family};
  };
  const ui::TextLook rotulo{contexto.font(familia(ui::text_style::body)), tamanho_texto_pt, cor_fraca};
  const ui::TextLook botao{contexto.font(familia(ui::text_style::button)), tamanho_texto_pt, cor_fraca};
  const ui::TextLook botao_recarregar{botao.font, tamanho_recarregar_pt, cor_fraca};
  // Monochrome: 🌙 has a colour emoji that would ignore cor_fraca.
  const ui::TextLook glifo_tema{contexto.font({.presentation = text::Presentation::text}), tamanho_texto_pt, cor_fraca};

  ui::Row linha(area.min, area.width(), estilo.spacing.interact_size.y, estilo.spacing.item_spacing.x);
  // Outlives the frame: a part that is not drawn must be cleared here, or its old box would still
  // be reported.
  MostradoNoFrame& mostrado = app.mostrado;
  const std::string nome = "README.md";
  // The name tells what the keys do: the bar has no room for more.
  const ui::Response rotulo_nome =
      ui::label_at(contexto, linha.place_left(ui::text_extent(rotulo, nome)), rotulo, nome);
  ui::tooltip(contexto, rotulo_nome, dica_do_nome);
  mostrado.nome = {area_de(rotulo_nome), nome, dica_do_nome};

  // From the right end leftwards: theme, reload, separator, counts.
  const std::string tema = app.tema_escuro ? "\u2600" : "\U0001F319";
  // The extent is measured with the same look and glyph that are drawn, so the reserved place fits
  // whichever of the two glyphs is up.
  const ui::Response botao_tema =
      ui::text_button_at(contexto, "tema", linha.place_right(ui::text_extent(glifo_tema, tema)), glifo_tema, tema);
  const std::string dica_tema = "Alternar Tema Claro/Escuro";
  ui::tooltip(contexto, botao_tema, dica_tema);
  mostrado.tema = {area_de(botao_tema), tema, dica_tema};
  if (app.foco_na_barra == FocoNaBarra::tema) ui::focus_ring(contexto, botao_tema.min, botao_tema.max);
  // The glyph was chosen and recorded above, so after a click it changes with the next drawing; a
  // switch by keyboard comes before the bar is drawn and shows at once.
  if (botao_tema.clicked) alternar_tema(app, contexto);

  const std::string recarregar = "\u21BB";
  const ui::Response botao_recarga = ui::text_button_at(
      contexto, "recarregar", linha.place_right(ui::text_extent(botao_recarregar, recarregar)), botao_recarregar,
      recarregar);
  const std::string dica_recarga = "Recarregar README.md (F5)";
  ui::tooltip(contexto, botao_recarga, dica_recarga);
  mostrado.recarregar = {area_de(botao_recarga), recarregar, dica_recarga};
  if (app.foco_na_barra == FocoNaBarra::recarregar) ui::focus_ring(contexto, botao_recarga.min, botao_recarga.max);
  // Runs before the counts and the path are read below, so those show the app as the reload leaves
  // it.
  if (botao_recarga.clicked) app.recarregar();

  // Takes width only, as the line gets its height from the row: with the place at x = 500, the 6
  // pt put the line at 503.
  const ImVec2 separador = linha.place_right(ImVec2(largura_separador_pt, 0.0f));
  ui::vertical_separator_at(contexto, separador.x + largura_separador_pt / 2, linha.top(), linha.bottom());

  // While the count is pending, app.estatisticas is not shown, since it need not belong to the
  // text being read.
  const std::string contagens = app.a_contar() ? a_contar_texto : linha_de_estatisticas(app.estatisticas);
  mostrado.contagens = {
      area_de(ui::label_at(contexto, linha.place_right(ui::text_extent(rotulo, contagens)), rotulo, contagens)),
      contagens, {}};

  // The path takes what is left; too long, it loses its middle, so it never
  // runs into the counts or the buttons, and its tooltip shows it whole.
  const std::string caminho = forma_de_exibicao(app.caminho);
  // free_width() is what the parts placed so far have left, so this has to come after all of them.
  // An empty result means that not even a shortened path fits.
  const std::string caminho_visivel = ui::shortened_in_middle(rotulo, caminho, linha.free_width());
  // Cleared first, so that without room the box is empty and no place from an earlier frame
  // remains.
  mostrado.caminho = {};
  if (!caminho_visivel.empty()) {
    const ui::Response rotulo_caminho = ui::label_at(
        contexto, linha.place_left(ui::text_extent(rotulo, caminho_visivel)), rotulo, caminho_visivel);
    // Only a shortened path gets a tooltip; a whole one would just be repeated.
    const std::string dica_caminho = caminho_visivel != caminho ? caminho : std::string();
    if (!dica_caminho.empty()) ui::tooltip(contexto, rotulo_caminho, dica_caminho);
    mostrado.caminho = {area_de(rotulo_caminho), caminho_visivel, dica_caminho};
  }
  linha.finish();
}
