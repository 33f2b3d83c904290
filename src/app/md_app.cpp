#include "app/md_app.h"

#include <utility>

#include "access/service.h"
#include "app/barra_inferior.h"
#include "app/caminho.h"
#include "app/carregamento.h"
#include "app/documento.h"
#include "app/paleta.h"
#include "ui/panels.h"

namespace {

const ui::Margin margem_barra{12.0f, 12.0f, 5.0f, 5.0f};
constexpr float altura_minima_barra_pt = 20.0f;
const ui::Margin margem_documento{20.0f, 20.0f, 18.0f, 18.0f};

}  // namespace

MdApp::MdApp() = default;
MdApp::~MdApp() = default;

shell::LoopHook* MdApp::loop_hook() { return acessibilidade.get(); }

void MdApp::adotar(Leitura leitura) {
  conteudo = std::move(leitura.conteudo);
  ++revisao;
  estatisticas = leitura.estatisticas;
  carimbo_lido = leitura.carimbo;
  resumo_lido = leitura.resumo;
  if (leitura.documento) vista_markdown.hand_over(std::move(*leitura.documento), revisao);
}

void MdApp::recarregar() {
  primeira_leitura_adiada = false;
  if (leitura_em_fundo) {
    reler_depois = true;
    return;
  }
  // The file at the change already shown (the watcher's reload, then F5):
  // nothing to read again.
  if (carimbo_lido && io::stamp_of(caminho.string()) == carimbo_lido) return vista_markdown.look_at_images_again();
  if (tamanho_do_ficheiro(caminho) >= leitura_em_fundo_min_bytes) {
    leitura_em_fundo = std::make_unique<LeituraEmFundo>(caminho, acordar, resumo_lido);
    return;
  }
  Lido lido = ler_arquivo(caminho);
  Leitura leitura{std::move(lido.texto), {}, {}, lido.carimbo, 0, false};
  leitura.resumo = resumo_de(leitura.conteudo);
  leitura.inalterada = leitura.resumo == resumo_lido;
  if (!leitura.inalterada) leitura.estatisticas = contar_estatisticas(leitura.conteudo);
  adotar_ou_manter(std::move(leitura));
}

// A text read again as it was shown (a file saved unchanged) keeps its
// document: only the images, which may have changed, are looked at again.
void MdApp::adotar_ou_manter(Leitura leitura) {
  if (!leitura.inalterada) return adotar(std::move(leitura));
  carimbo_lido = leitura.carimbo;
  vista_markdown.look_at_images_again();
}

void MdApp::frame_shown() {
  if (primeira_leitura_adiada) recarregar();
  if (acessibilidade) {
    acessibilidade->start_bridge();
    acessibilidade->announce_changes();
  }
}

// A reload asked for meanwhile reads the file again once this reading is
// shown, in the same frame.
void MdApp::adotar_leitura_pronta() {
  if (!leitura_em_fundo || !leitura_em_fundo->pronta()) return;
  adotar_ou_manter(leitura_em_fundo->tomar());
  leitura_em_fundo.reset();
  if (std::exchange(reler_depois, false)) recarregar();
}

void MdApp::update(ui::Context& gui) {
  // Before any panel, so this frame already shows the new text and counts.
  // A change on disk reloads the same way; the watch is asked every frame,
  // so a change never waits behind a key.
  const bool mudou_no_disco = vigia && vigia->changed();
  adotar_leitura_pronta();
  // Clients' presses act where the mouse's and the keys' do.
  if (acessibilidade) acessibilidade->run_asked_actions();
  if (gui.key_went_down(ImGuiKey_F5) || mudou_no_disco) recarregar();
  teclas_de_foco(gui, *this);
  teclas_de_procura(gui, procura, vista_markdown);
  vista_markdown.set_text_coming(leitura_em_fundo != nullptr);

  const ui::Visuals& visuais = gui.style().visuals;
  const ui::Color32 cor_fraca = visuais.weak_text_color();
  const ui::Color32 fundo_barra = visuais.faint_bg_color;

  ui::bottom_panel(gui, {"barra_inferior", {margem_barra, fundo_barra}, altura_minima_barra_pt, true},
                   [&](const ui::Area& area) {
                     mostrado.barra = {ImVec2(area.min.x - margem_barra.left, area.min.y - margem_barra.top),
                                       ImVec2(area.max.x + margem_barra.right, area.max.y + margem_barra.bottom)};
                     desenhar_barra_inferior(area, *this, gui, cor_fraca);
                   });

  mostrado.janela = {ImVec2(0.0f, 0.0f), ImGui::GetIO().DisplaySize};
  ui::central_panel(gui, [&](const ui::Area& painel) {
    mostrado.documento = painel;
    ui::vertical_scroll_area(gui, "painel_documento", [&](const ui::Area&) {
      ui::frame(gui, {margem_documento, ui::transparent}, [&](const ui::Area& documento) {
        ui::set_min_width(documento.width());
        if (a_contar())
          desenhar_espera(gui);
        else
          desenhar_documento(gui, documento, conteudo, revisao, vista_markdown);
      });
    });
    mostrado.procura = desenhar_barra_procura(gui, painel, procura, vista_markdown);
  });
}

std::unique_ptr<MdApp> novo(shell::CreationContext& contexto) { return novo(contexto, caminho_readme()); }

std::unique_ptr<MdApp> novo(shell::CreationContext& contexto, std::filesystem::path caminho) {
  aplicar_paleta(contexto.gui, true);
  auto app = std::make_unique<MdApp>();
  app->caminho = std::move(caminho);
  // Watched before it is read, so no change slips in between.
  if (contexto.watch_file) app->vigia = contexto.watch_file(app->caminho);
  // A large README comes to the window after its first frame, which then
  // waits for nothing that grows with the file.
  ui::Context& gui = contexto.gui;
  app->acordar = [&gui] { gui.request_frame(); };
  if (tamanho_do_ficheiro(app->caminho) >= leitura_em_fundo_min_bytes)
    app->primeira_leitura_adiada = true;
  else
    app->recarregar();
  app->tema_escuro = true;
  if (contexto.place_on_screen)
    app->acessibilidade = nova_acessibilidade(*app, gui, contexto.place_on_screen);
  return app;
}
