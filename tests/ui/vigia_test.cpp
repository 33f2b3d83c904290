// A README changed on disk reloads as F5 does, through whatever watch the
// shell offers; without one nothing reloads by itself.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <memory>
#include <string>

#include "app/barra_inferior.h"
#include "app/md_app.h"
#include "support/app_fixture.h"

namespace {

// Stands in for the shell's watch: the test says when the file changed.
struct VigiaDeTeste : shell::FileWatch {
  bool mudou = false;
  // Reading the flag also clears it, so setting mudou once reports one change and the frames after
  // it see none.
  bool changed() override { return std::exchange(mudou, false); }
};

class Vigia : public AppFixture {
 protected:
  void SetUp() override {
    // The hook has to be in place before a test calls open. The returned unique_ptr hands
    // ownership to the caller, so vigia is only borrowed and must not be used once that watch is
    // destroyed.
    h.creation().watch_file = [this](const std::filesystem::path& caminho) {
      vigiado = caminho;
      auto nova = std::make_unique<VigiaDeTeste>();
      vigia = nova.get();
      return nova;
    };
  }

  std::filesystem::path vigiado;
  VigiaDeTeste* vigia = nullptr;
};

std::string longo(int linhas) {
  std::string texto;
  // Each pass adds two lines, the text and a blank one that makes it a paragraph of its own.
  for (int i = 0; i < linhas; ++i) texto += "linha " + std::to_string(i) + "\n\n";
  return texto;
}

TEST_F(Vigia, AChangeOnDiskReloadsInTheNextFrameKeepingTheScroll) {
  open(longo(300) + "fim velho\n");
  ASSERT_NE(vigia, nullptr);
  EXPECT_EQ(vigiado, readme_path);
  h.key_down(ImGuiKey_PageDown);
  frame();
  frame();
  ASSERT_NE(scroll_window(), nullptr);
  const float rolagem = scroll_window()->Scroll.y;
  // At offset zero, a reload that jumped back to the top would go unnoticed by the last check.
  ASSERT_GT(rolagem, 0.0f);

  dir.write("README.md", longo(300) + "fim novo\n");
  h.key_up(ImGuiKey_PageDown);
  frame();
  // 300 passes of two lines give 600, and the closing "fim" line makes 601.
  EXPECT_EQ(app->estatisticas.linhas, 601u);
  EXPECT_NE(app->conteudo.find("fim velho"), std::string::npos) << "no reload before the watch says so";
  vigia->mudou = true;
  frame();
  EXPECT_NE(app->conteudo.find("fim novo"), std::string::npos);
  EXPECT_NE(find("label", linha_de_estatisticas(app->estatisticas)), nullptr) << "the bar shows the new counts";
  EXPECT_EQ(scroll_window()->Scroll.y, rolagem);
}

TEST_F(Vigia, AReadmeThatDisappearsShowsTheErrorDocumentUntilItComesBack) {
  open("# Aqui\n");
  std::filesystem::remove(readme_path);
  vigia->mudou = true;
  frame();
  EXPECT_NE(app->conteudo.find("Ficheiro n\u00E3o encontrado"), std::string::npos);
  dir.write("README.md", "# De volta\n");
  // The second change goes through vigia too, so a watch must still be alive after the failed
  // load.
  vigia->mudou = true;
  frame();
  EXPECT_NE(find("md_text", "De volta"), nullptr);
}

// This uses no fixture, so SetUp installs no watch_file hook here and the frame runs with a null
// vigia.
TEST(VigiaAusente, WithoutAWatchTheViewerStillStarts) {
  Headless h;
  TempDir dir;
  const auto app = novo(h.creation(), dir.write("README.md", "# x\n"));
  EXPECT_EQ(app->vigia, nullptr);
  h.frame(*app);
  EXPECT_EQ(app->conteudo, "# x\n");
}

}  // namespace
