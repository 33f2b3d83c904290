// Reading, counting and parsing a large README on a thread of its own, so
// the window keeps drawing (the bar, and the document it had) instead of
// waiting for a pass over megabytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/estatisticas.h"
#include "io/file_read.h"
#include "markdown/view/view.h"

// The size from which a README is read, counted and parsed in the
// background, at start-up and on every reload. Smaller ones are read in the
// frame that asks, as always.
inline constexpr std::size_t leitura_em_fundo_min_bytes = markdown::background_parse_min_bytes;

// The file's size as the file system tells it, without reading it; 0 when
// it cannot be had (the reading that follows says why).
std::uintmax_t tamanho_do_ficheiro(const std::filesystem::path& caminho);

struct Leitura {
  std::string conteudo;
  Estatisticas estatisticas;
  // The view's document of conteudo, when it was parsed along with it.
  std::optional<markdown::Parsed> documento;
  // Which file at which change conteudo came from, and its digest.
  std::optional<io::FileStamp> carimbo;
  std::size_t resumo = 0;
  // The text was the one already shown: nothing was counted or parsed.
  bool inalterada = false;
};

class LeituraEmFundo {
 public:
  // Starts at once; `pronta` is called on that thread once tomar() may be.
  // A text whose digest is `resumo_mostrado` is neither counted nor parsed.
  LeituraEmFundo(std::filesystem::path caminho, std::function<void()> pronta,
                 std::optional<std::size_t> resumo_mostrado = std::nullopt);
  // Waits for the thread: a read or a parse cannot be stopped midway.
  ~LeituraEmFundo() = default;
  LeituraEmFundo(const LeituraEmFundo&) = delete;
  LeituraEmFundo& operator=(const LeituraEmFundo&) = delete;

  bool pronta() const { return pronta_.load(std::memory_order_acquire); }
  // Once pronta(): the text, its counts and its document, moved out.
  Leitura tomar() { return std::move(leitura_); }

 private:
  Leitura leitura_;
  std::atomic<bool> pronta_{false};
  std::jthread thread_;  // last: it starts once everything it uses exists
};
