#include "app/md_app.h"

#include "app/caminho.h"
#include "app/carregamento.h"

void MdApp::recarregar() {
  conteudo = carregar_arquivo(caminho);
  estatisticas = contar_estatisticas(conteudo);
}

void MdApp::update(ui::Context&) {}

std::unique_ptr<MdApp> novo(shell::CreationContext& contexto) { return novo(contexto, caminho_readme()); }

std::unique_ptr<MdApp> novo(shell::CreationContext&, std::filesystem::path caminho) {
  auto app = std::make_unique<MdApp>();
  app->caminho = std::move(caminho);
  app->recarregar();
  app->tema_escuro = true;
  return app;
}
