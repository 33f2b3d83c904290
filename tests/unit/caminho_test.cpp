/*
 * Checks how the README path is derived from the running executable and how a path is made
 * displayable. One test runs a helper program through a link and captures what it prints; the
 * others call the functions directly, giving caminho_readme the link to read in place of the
 * process's own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/caminho.h"
#include "support/temp_dir.h"

namespace {

std::string saida_de(const std::filesystem::path& programa) {
  std::string saida;
  FILE* pipe = ::popen(programa.c_str(), "r");
  if (!pipe) return saida;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) saida.append(buffer, n);
  ::pclose(pipe);
  return saida;
}

TEST(CaminhoReadme, IsBesideTheRealExecutableWhenStartedThroughALink) {
  const std::filesystem::path real = std::filesystem::canonical(CAMINHO_HELPER);
  TempDir outra_pasta;
  const auto ligacao = outra_pasta.path() / "leitor";
  std::filesystem::create_symlink(real, ligacao);
  // A decoy beside the link: a path built from the link's folder instead of the resolved
  // executable's would point here.
  outra_pasta.write("README.md", "not this one");

  EXPECT_EQ(saida_de(ligacao), (real.parent_path() / "README.md").string());
}

TEST(CaminhoReadme, FallsBackToTheRelativeNameWhenTheExecutableIsUnknown) {
  EXPECT_EQ(caminho_readme("/nonexistent/proc/self/exe"), std::filesystem::path("README.md"));
}

TEST(CaminhoReadme, ReplacesTheExecutableNameWithReadme) {
  TempDir pasta;
  std::filesystem::create_directories(pasta.path() / "usr/local/bin");
  // The target is absolute, so the expected folder is /usr/local/bin itself, not the copy under
  // the temporary folder.
  std::filesystem::create_symlink("/usr/local/bin/leitor", pasta.path() / "exe");
  EXPECT_EQ(caminho_readme((pasta.path() / "exe").c_str()), std::filesystem::path("/usr/local/bin/README.md"));
}

TEST(FormaDeExibicao, ReplacesInvalidBytesWithTheReplacementCharacter) {
  EXPECT_EQ(forma_de_exibicao("/tmp/ol\xE1/README.md"), "/tmp/ol\uFFFD/README.md");
  EXPECT_EQ(forma_de_exibicao("/tmp/ol\u00E1/README.md"), "/tmp/ol\u00E1/README.md");
}

}  // namespace
