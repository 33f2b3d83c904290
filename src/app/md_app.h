// The whole state of the running viewer and its creation step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/barra_procura.h"
#include "app/estatisticas.h"
#include "markdown/view.h"
#include "shell/app.h"

class MdApp : public shell::App {
 public:
  std::string conteudo;               // the Markdown text shown
  std::uint64_t revisao = 0;          // changes with every reading of conteudo
  std::filesystem::path caminho;      // the README, fixed at creation
  markdown::ViewCache cache_markdown;  // the view's own; never replaced or cleared
  Estatisticas estatisticas;          // always the counts of conteudo
  bool tema_escuro = true;            // true while the dark palette is in force
  Procura procura;                    // the find bar and its query
  // Reports changes of caminho on disk; none where nothing can be watched.
  std::unique_ptr<shell::FileWatch> vigia;

  void update(ui::Context& gui) override;

  // Reads caminho again: the text first, then its counts; the view parses
  // the text anew because the revision changed.
  void recarregar();
};

// The creation step the shell calls once before the first frame: the README
// beside the executable, watched so that a change on disk reloads it as F5
// does. Never fails: an unreadable README becomes the error document.
std::unique_ptr<MdApp> novo(shell::CreationContext& contexto);
// The same for a README elsewhere (the tests' own files).
std::unique_ptr<MdApp> novo(shell::CreationContext& contexto, std::filesystem::path caminho);
