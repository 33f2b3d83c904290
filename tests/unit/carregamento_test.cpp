/*
 * Exercises loading the README, which yields either the file's exact bytes or, in their place, a
 * Markdown document explaining the failure. The tests put one kind of file at a time in a
 * temporary folder and compare the whole result with documento_esperado, so a change to any
 * character of the error text shows up here. System failures take their reason from
 * motivo_do_sistema; refusals made by the loader itself have fixed English reasons. The last tests
 * check the error document directly, including its counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/carregamento.h"
#include "app/estatisticas.h"
#include "support/temp_dir.h"

namespace {

std::string documento_esperado(const std::string& caminho, const std::string& motivo) {
  return "# \u26A0\uFE0F Ficheiro n\u00E3o encontrado\n"
         "\n"
         "N\u00E3o foi poss\u00EDvel abrir o ficheiro:\n"
         "`" + caminho + "`\n"
         "\n"
         "**Motivo:** " + motivo + "\n"
         "\n"
         "Certifica-te de que o ficheiro `README.md` est\u00E1 na mesma pasta que o execut\u00E1vel.";
}

// Joins the system's message and its number, so 2 gives "No such file or directory (os error 2)".
std::string motivo_do_sistema(int numero) {
  return std::string(std::strerror(numero)) + " (os error " + std::to_string(numero) + ")";
}

TEST(CarregarArquivo, ReturnsTheBytesUnchanged) {
  TempDir pasta;
  // Covers an empty file, a byte order mark with CRLF line ends, a missing final line feed, and a
  // NUL byte. The last needs its explicit length of 2, because a plain literal would end at the
  // NUL.
  for (const std::string& conteudo : {std::string(""), std::string("\xEF\xBB\xBF# T\u00EDtulo\r\nlinha\r\n"),
                                     std::string("sem final"), std::string("\x00\x01", 2)}) {
    const auto caminho = pasta.write("README.md", conteudo);
    EXPECT_EQ(carregar_arquivo(caminho), conteudo);
  }
}

TEST(CarregarArquivo, ReadsFilesLargerThanOneBlock) {
  TempDir pasta;
  // The size is 3145745 bytes, 17 past a whole number of MiB, so the last block is a partial one.
  // The differing last byte shows whether the tail arrived.
  std::string grande(3 * 1024 * 1024 + 17, 'x');
  grande.back() = '\n';
  EXPECT_EQ(carregar_arquivo(pasta.write("README.md", grande)), grande);
}

TEST(CarregarArquivo, MissingFileGivesTheErrorDocumentWithErrno2) {
  TempDir pasta;
  const auto caminho = pasta.path() / "README.md";
  const std::string doc = carregar_arquivo(caminho);
  EXPECT_EQ(doc, documento_esperado(caminho.string(), motivo_do_sistema(2)));
  EXPECT_NE(doc.find(" (os error 2)"), std::string::npos);
  EXPECT_EQ(doc.back(), '.');  // no line feed after the last line
}

TEST(CarregarArquivo, DirectoryGivesTheErrorDocumentWithErrno21) {
  TempDir pasta;
  const auto caminho = pasta.path() / "README.md";
  std::filesystem::create_directory(caminho);
  EXPECT_EQ(carregar_arquivo(caminho), documento_esperado(caminho.string(), motivo_do_sistema(EISDIR)));
}

TEST(CarregarArquivo, UnreadableFileGivesTheErrorDocumentWithErrno13) {
  TempDir pasta;
  const auto caminho = pasta.write("README.md", "segredo");
  std::filesystem::permissions(caminho, std::filesystem::perms::none);
  // Permission bits stop an ordinary user, so the check can run in this process.
  if (::geteuid() != 0) {
    EXPECT_EQ(carregar_arquivo(caminho), documento_esperado(caminho.string(), motivo_do_sistema(EACCES)));
    return;
  }
  // Root reads anything: check from a child that drops to an unprivileged
  // user, and report the outcome through the exit status.
  std::filesystem::permissions(pasta.path(), std::filesystem::perms::all);
  const pid_t filho = ::fork();
  if (filho == 0) {
    // The group is dropped first, since a process that has given up root may no longer change it.
    // Status 2 is kept for a failed drop, apart from 0 and 1 for the comparison. Leaving through
    // _exit skips destructors, so the child does not delete the folder the parent still uses.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const bool certo = carregar_arquivo(caminho) == documento_esperado(caminho.string(), motivo_do_sistema(EACCES));
    ::_exit(certo ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado));
  if (WEXITSTATUS(estado) == 2) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

// Nothing but a regular file is read: a FIFO would block the open until a
// writer came, a device never ends, a huge sparse file takes seconds and
// gigabytes. Each gives the error document at once.
TEST(CarregarArquivo, SpecialAndHugeFilesGiveTheErrorDocumentWithoutBlocking) {
  TempDir pasta;
  const auto fifo = pasta.path() / "fifo.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = pasta.path() / "zero.md";
  // A link to the device, so the file type has to be judged on the target and not on the link.
  std::filesystem::create_symlink("/dev/zero", zero);
  const auto enorme = pasta.path() / "enorme.md";
  std::ofstream(enorme).close();
  std::filesystem::resize_file(enorme, std::uintmax_t{3} << 30);  // sparse: costs no disk
  const auto no_limite = pasta.write("limite.md", "");
  // One byte over the cap; with the test of a file exactly at the cap, this pins the limit from
  // both sides.
  std::filesystem::resize_file(no_limite, tamanho_maximo_readme_bytes + 1);

  const struct {
    std::filesystem::path caminho;
    std::string motivo;
  } casos[] = {
      {fifo, "not a regular file (FIFO)"},
      {zero, "not a regular file (device)"},
      {enorme, "file larger than 64 MiB"},
      {no_limite, "file larger than 64 MiB"},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(carregar_arquivo(caso.caminho), documento_esperado(caso.caminho.string(), caso.motivo)) << caso.caminho;
}

TEST(CarregarArquivo, AFileExactlyAtTheCapIsRead) {
  TempDir pasta;
  const auto caminho = pasta.write("README.md", "");
  // Growing the file fills it with zero bytes, which are valid UTF-8, so only the size decides the
  // outcome.
  std::filesystem::resize_file(caminho, tamanho_maximo_readme_bytes);
  EXPECT_EQ(carregar_arquivo(caminho).size(), tamanho_maximo_readme_bytes);
}

struct Invalido {
  const char* nome;
  std::string bytes;
};

// Makes GoogleTest print the case name instead of dumping the malformed bytes.
void PrintTo(const Invalido& c, std::ostream* os) { *os << c.nome; }

class CarregarInvalido : public testing::TestWithParam<Invalido> {};

TEST_P(CarregarInvalido, RefusesTheWholeFile) {
  TempDir pasta;
  const auto caminho = pasta.write("README.md", GetParam().bytes);
  EXPECT_EQ(carregar_arquivo(caminho),
            documento_esperado(caminho.string(), "stream did not contain valid UTF-8"));
}

// Each case breaks UTF-8 differently: FF occurs in no sequence, E9 lacks its continuation bytes,
// E2 82 stops one byte short, C0 AF is a two-byte form of "/", and ED A0 80 encodes the surrogate
// U+D800.
INSTANTIATE_TEST_SUITE_P(
    Utf8, CarregarInvalido,
    testing::Values(Invalido{"first_byte", "\xFF# T\u00EDtulo\n"},
                    Invalido{"middle", "# T\u00EDtulo\n\numa \xE9 palavra\n"},
                    Invalido{"truncated_last_sequence", "fim \xE2\x82"},
                    Invalido{"overlong", "barra \xC0\xAF"},
                    Invalido{"encoded_surrogate", "meio \xED\xA0\x80 fim"}),
    [](const testing::TestParamInfo<Invalido>& p) { return std::string(p.param.nome); });

TEST(DocumentoDeErro, ShowsAPathWithInvalidBytesLossily) {
  const std::string doc = documento_de_erro("/tmp/ol\xE1/README.md", "x");
  EXPECT_NE(doc.find("`/tmp/ol\uFFFD/README.md`\n"), std::string::npos);
}

TEST(DocumentoDeErro, IsCountedLikeAnyText) {
  const std::string doc = documento_de_erro("/a/README.md", "No such file or directory (os error 2)");
  const Estatisticas e = contar_estatisticas(doc);
  // Seven line feeds and an unterminated last line make 8. The path counts as one word and the
  // reason as eight of the 34.
  EXPECT_EQ(e.linhas, 8u);
  EXPECT_EQ(e.caracteres, 213u);
  EXPECT_EQ(e.palavras, 34u);
}

}  // namespace
