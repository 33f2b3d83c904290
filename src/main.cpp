// Process entry: the window options, the icon, the shell, the exit status.
#include <malloc.h>

#include <cstdio>

#include "app/icone.h"
#include "app/md_app.h"
#include "shell/run.h"

int main() {
  // A fixed threshold keeps glibc from raising it to the largest block ever
  // freed: after a few reloads of a large README, memory the old documents
  // gave back would otherwise stay with the process.
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  // Arguments are ignored: every start looks the same.
  shell::WindowOptions opcoes;
  opcoes.with_inner_size({1024.0f, 680.0f}).with_min_inner_size({480.0f, 320.0f});
  opcoes.with_icon([] { return carregar_icone(); });

  const auto erro = shell::run(titulo_da_janela, std::move(opcoes),
                               [](shell::CreationContext& contexto) -> std::unique_ptr<shell::App> {
                                 return novo(contexto);
                               });
  if (erro) {
    std::fprintf(stderr, "Error: %s\n", erro->diagnostic.c_str());
    return 1;
  }
  return 0;
}
