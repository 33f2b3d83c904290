#include "app/leitura_em_fundo.h"

#include <system_error>

#include "app/carregamento.h"

std::uintmax_t tamanho_do_ficheiro(const std::filesystem::path& caminho) {
  std::error_code erro;
  const std::uintmax_t tamanho = std::filesystem::file_size(caminho, erro);
  return erro ? 0 : tamanho;
}

// The same reading as in the frame (non-blocking open, regular files only,
// the size cap), so a file that turns hostile between the size asked and
// the read still gives the error document.
LeituraEmFundo::LeituraEmFundo(std::filesystem::path caminho, std::function<void()> pronta,
                               std::optional<std::size_t> resumo_mostrado)
    : thread_([this, caminho = std::move(caminho), pronta = std::move(pronta), resumo_mostrado] {
        Lido lido = ler_arquivo(caminho);
        leitura_.conteudo = std::move(lido.texto);
        leitura_.carimbo = lido.carimbo;
        leitura_.resumo = resumo_de(leitura_.conteudo);
        leitura_.inalterada = leitura_.resumo == resumo_mostrado;
        if (!leitura_.inalterada) {
          // Beside the parse the count adds nothing to the wait.
          std::jthread contagem([this] { leitura_.estatisticas = contar_estatisticas(leitura_.conteudo); });
          leitura_.documento = markdown::parse_for_view(leitura_.conteudo);
        }
        pronta_.store(true, std::memory_order_release);
        if (pronta) pronta();
      }) {}
