// The whole state of the running viewer and its creation step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/acessibilidade.h"
#include "app/barra_procura.h"
#include "app/estatisticas.h"
#include "app/foco.h"
#include "app/leitura_em_fundo.h"
#include "io/file_read.h"
#include "markdown/view/view.h"
#include "shell/app.h"

class MdApp : public shell::App {
 public:
  MdApp();
  ~MdApp() override;
  std::string conteudo;               // the Markdown text shown
  std::uint64_t revisao = 0;          // changes with every reading of conteudo
  std::filesystem::path caminho;      // the README, fixed at creation
  markdown::View vista_markdown;  // the view's own; never replaced or cleared
  Estatisticas estatisticas;          // always the counts of conteudo
  bool tema_escuro = true;            // true while the dark palette is in force
  Procura procura;                    // the find bar and its query
  FocoNaBarra foco_na_barra = FocoNaBarra::nenhum;  // the bar's part of Tab's walk
  // Reports changes of caminho on disk; none where nothing can be watched.
  std::unique_ptr<shell::FileWatch> vigia;
  // A large README being read, counted and parsed. At start-up conteudo
  // stays empty and the bar says it is counting until it is done; on a
  // reload the text, counts and document shown stay until the new ones
  // replace them together.
  std::unique_ptr<LeituraEmFundo> leitura_em_fundo;
  bool reler_depois = false;  // asked to read again while that one ran
  // Which file at which change conteudo was read from, and its digest: a
  // reload that finds the same file, or the same text, parses nothing.
  std::optional<io::FileStamp> carimbo_lido;
  std::optional<std::size_t> resumo_lido;
  // A large README starts its reading once the first frame is on screen,
  // which its threads would otherwise slow down.
  bool primeira_leitura_adiada = false;
  // Wakes the event loop from the reading's thread; empty in tests that
  // draw their frames themselves.
  std::function<void()> acordar;
  // Where the last frame drew the window's parts, for screen readers.
  MostradoNoFrame mostrado;
  // The window told to screen readers; none in tests that run headless.
  // Last, so it goes first: its objects read everything above.
  std::unique_ptr<accessibility::Service> acessibilidade;

  void update(ui::Context& gui) override;
  // Starts the reading of a large README that waited for the first frame.
  // Then starts the accessibility bridge, once, and announces to screen
  // readers what the frame changed.
  void frame_shown() override;
  shell::LoopHook* loop_hook() override;

  // Reads caminho again: the text first, then its counts; the view parses
  // the text anew because the revision changed. A large README is read on
  // a thread and comes some frames later; while a reading runs, the next
  // one waits for it. The same file at the same change is not read again,
  // and the same text is not counted or parsed again: only its images are
  // looked at again.
  void recarregar();

  // True until the first reading has replaced the empty text.
  bool a_contar() const { return revisao == 0; }
  // True while a reading is on its way: waiting for the first frame, or
  // running on its thread.
  bool a_ler() const { return primeira_leitura_adiada || leitura_em_fundo != nullptr; }

 private:
  void adotar(Leitura leitura);
  void adotar_ou_manter(Leitura leitura);
  void adotar_leitura_pronta();
};

// The creation step the shell calls once before the first frame: the README
// beside the executable, watched so that a change on disk reloads it as F5
// does. Never fails: an unreadable README becomes the error document.
std::unique_ptr<MdApp> novo(shell::CreationContext& contexto);
// The same for a README elsewhere (the tests' own files).
std::unique_ptr<MdApp> novo(shell::CreationContext& contexto, std::filesystem::path caminho);
