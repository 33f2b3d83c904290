/*
 * Creates the app directly through novo, with and without a README on disk, and checks the content
 * and counts it holds before and after frames or a reload.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/carregamento.h"
#include "app/md_app.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

TEST(Novo, ReadsAndCountsTheReadmeAndStartsDark) {
  TempDir pasta;
  const auto caminho = pasta.write("README.md", "# Ol\u00E1\n\nmundo\n");
  Headless h;
  auto app = novo(h.creation(), caminho);
  EXPECT_EQ(app->caminho, caminho);
  EXPECT_EQ(app->conteudo, "# Ol\u00E1\n\nmundo\n");
  // Words are \"#\", \"Olá\" and \"mundo\"; the 13 characters include three newlines and count
  // \"á\" once, though it takes two bytes.
  EXPECT_EQ(app->estatisticas, (Estatisticas{3, 13, 3}));
  EXPECT_TRUE(app->tema_escuro);
  h.frame(*app);
  h.frame(*app);
}

TEST(Novo, OpensWithTheErrorDocumentAndShowsAReadmeCreatedLater) {
  TempDir pasta;
  const auto caminho = pasta.path() / "README.md";
  Headless h;
  auto app = novo(h.creation(), caminho);
  EXPECT_EQ(app->conteudo, carregar_arquivo(caminho));
  EXPECT_EQ(app->conteudo.rfind("# \u26A0\uFE0F Ficheiro n\u00E3o encontrado", 0), 0u);
  EXPECT_EQ(app->estatisticas, contar_estatisticas(app->conteudo));
  h.frame(*app);

  pasta.write("README.md", "agora existe");
  // Called with no frame after it: content and counts are already new when it returns.
  app->recarregar();
  EXPECT_EQ(app->caminho, caminho);
  EXPECT_EQ(app->conteudo, "agora existe");
  EXPECT_EQ(app->estatisticas, (Estatisticas{2, 12, 1}));
}

}  // namespace
