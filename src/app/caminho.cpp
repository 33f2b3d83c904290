/*
 * Finds the README from the executable's link and turns paths into displayable text.
 */
#include "app/caminho.h"

#include <system_error>

#include "text/utf8.h"

std::filesystem::path caminho_readme(const char* ligacao_do_executavel) {
  std::error_code erro;
  // With an error_code a failed read does not throw but reaches the fallback.
  const std::filesystem::path executavel = std::filesystem::read_symlink(ligacao_do_executavel, erro);
  if (erro || executavel.empty()) return "README.md";
  return executavel.parent_path() / "README.md";
}

std::string forma_de_exibicao(const std::filesystem::path& caminho) {
  return text::utf8::lossy(caminho.native());
}
