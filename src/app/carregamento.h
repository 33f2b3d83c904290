// Reading the README into the text the view shows, or into a short
// Portuguese document that names the path and why it could not be read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_read.h"

// Larger READMEs are refused with a reason rather than read: the view's
// memory grows with the text, and a huge sparse file would take seconds.
inline constexpr std::size_t tamanho_maximo_readme_bytes = std::size_t{64} << 20;

// The file's bytes unchanged when it is readable valid UTF-8; otherwise the
// error document. Never fails.
std::string carregar_arquivo(const std::filesystem::path& caminho);

// A reading of the README: what carregar_arquivo gives, and which file at
// which change it came from; nothing for an error document, or for a file
// changed so lately that another change could keep its stamp.
struct Lido {
  std::string texto;
  std::optional<io::FileStamp> carimbo;
};
Lido ler_arquivo(const std::filesystem::path& caminho);

// A digest of a text: a reading whose text has the digest of the one shown
// is taken for the same text (another has one chance in 2^64 of it).
std::size_t resumo_de(std::string_view texto);

// The error document for `caminho` with the failure's description.
std::string documento_de_erro(const std::filesystem::path& caminho, std::string_view motivo);

// "<strerror text> (os error <n>)".
std::string descrever_erro_do_sistema(int numero);
