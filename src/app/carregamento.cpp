#include "app/carregamento.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "app/caminho.h"
#include "ui/utf8.h"

namespace {

// The file's bytes, or the description of why they could not be had.
struct Leitura {
  std::string bytes;
  std::optional<std::string> erro;
};

Leitura ler_tudo(const std::filesystem::path& caminho) {
  Leitura leitura;
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    leitura.erro = descrever_erro_do_sistema(errno);
    return leitura;
  }
  try {
    // The size is only a hint: files under /proc report 0 and a file may
    // grow while it is read, so the loop reads until the end regardless.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
      leitura.bytes.reserve(static_cast<std::size_t>(info.st_size));
    constexpr std::size_t bloco = 64 * 1024;
    for (;;) {
      const std::size_t usado = leitura.bytes.size();
      if (leitura.bytes.capacity() - usado < bloco) leitura.bytes.reserve(usado * 2 + bloco);
      leitura.bytes.resize(leitura.bytes.capacity());
      const ssize_t lido = ::read(fd, leitura.bytes.data() + usado, leitura.bytes.size() - usado);
      if (lido < 0 && errno == EINTR) {
        leitura.bytes.resize(usado);
        continue;
      }
      if (lido < 0) {
        leitura.erro = descrever_erro_do_sistema(errno);
        leitura.bytes.clear();
        break;
      }
      leitura.bytes.resize(usado + static_cast<std::size_t>(lido));
      if (lido == 0) break;
    }
  } catch (const std::bad_alloc&) {
    leitura.bytes = std::string();
    leitura.erro = "out of memory";
  } catch (const std::length_error&) {
    leitura.bytes = std::string();
    leitura.erro = "out of memory";
  }
  ::close(fd);
  return leitura;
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

std::string carregar_arquivo(const std::filesystem::path& caminho) {
  Leitura leitura = ler_tudo(caminho);
  if (leitura.erro) return documento_de_erro(caminho, *leitura.erro);
  // A file that is not UTF-8 as a whole is refused whole: no lossy repair.
  if (!ui::utf8::valid(leitura.bytes))
    return documento_de_erro(caminho, "stream did not contain valid UTF-8");
  leitura.bytes.shrink_to_fit();
  return std::move(leitura.bytes);
}
