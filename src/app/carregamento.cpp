#include "app/carregamento.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>

#include "app/caminho.h"
#include "io/file_read.h"
#include "text/utf8.h"

namespace {

// How long after a change a file's stamp is trusted to tell the change.
constexpr std::int64_t margem_do_carimbo_ns = 3'000'000'000;

std::string descrever_falha(const io::FileBytes& leitura) {
  switch (leitura.error) {
    case io::FileError::none:
      break;
    case io::FileError::system:
      return descrever_erro_do_sistema(leitura.system_error);
    case io::FileError::not_regular:
      return std::string("not a regular file (") + leitura.kind + ")";
    case io::FileError::too_large:
      return "file larger than " + io::describe_byte_count(tamanho_maximo_readme_bytes);
    case io::FileError::out_of_memory:
      return "out of memory";
  }
  return {};
}

}  // namespace

std::string descrever_erro_do_sistema(int numero) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling buffer.
  const char* texto = ::strerror_r(numero, buffer, sizeof buffer);
  return std::string(texto) + " (os error " + std::to_string(numero) + ")";
}

std::string documento_de_erro(const std::filesystem::path& caminho, std::string_view motivo) {
  std::string doc;
  doc += "# \u26A0\uFE0F Ficheiro n\u00E3o encontrado\n";
  doc += "\n";
  doc += "N\u00E3o foi poss\u00EDvel abrir o ficheiro:\n";
  doc += "`" + forma_de_exibicao(caminho) + "`\n";
  doc += "\n";
  doc += "**Motivo:** ";
  doc += motivo;
  doc += "\n";
  doc += "\n";
  doc += "Certifica-te de que o ficheiro `README.md` est\u00E1 na mesma pasta que o execut\u00E1vel.";
  return doc;
}

Lido ler_arquivo(const std::filesystem::path& caminho) {
  // Never blocks: a FIFO, a device or a folder is refused before any read.
  io::FileBytes leitura = io::read_file_capped(caminho.string(), tamanho_maximo_readme_bytes);
  if (!leitura.ok()) return {documento_de_erro(caminho, descrever_falha(leitura)), std::nullopt};
  // A file that is not UTF-8 as a whole is refused whole: no lossy repair.
  if (!text::utf8::valid(leitura.bytes))
    return {documento_de_erro(caminho, "stream did not contain valid UTF-8"), std::nullopt};
  // A file changed moments ago may change again within the same tick of
  // its clock and keep its stamp (times of change are coarse: a few ms on
  // Linux, up to 2 s on some file systems): such a stamp says nothing, and
  // the next reading compares the text instead.
  const std::int64_t agora_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
  if (agora_ns - leitura.stamp.modified_ns < margem_do_carimbo_ns) return {std::move(leitura.bytes), std::nullopt};
  return {std::move(leitura.bytes), leitura.stamp};
}

std::string carregar_arquivo(const std::filesystem::path& caminho) { return ler_arquivo(caminho).texto; }

std::size_t resumo_de(std::string_view texto) { return std::hash<std::string_view>{}(texto); }
