// Reading the README into the text the view shows, or into a short
// Portuguese document that names the path and why it could not be read.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Larger READMEs are refused with a reason rather than read: the view's
// memory grows with the text, and a huge sparse file would take seconds.
inline constexpr std::size_t tamanho_maximo_readme_bytes = std::size_t{64} << 20;

// The file's bytes unchanged when it is readable valid UTF-8; otherwise the
// error document. Never fails.
std::string carregar_arquivo(const std::filesystem::path& caminho);

// The error document for `caminho` with the failure's description.
std::string documento_de_erro(const std::filesystem::path& caminho, std::string_view motivo);

// "<strerror text> (os error <n>)".
std::string descrever_erro_do_sistema(int numero);
