// Where the README lives (beside the real executable) and how a native path
// is shown as text.
#pragma once

#include <filesystem>
#include <string>

// The README beside the executable that `ligacao_do_executavel` names, every
// symbolic link resolved; the relative "README.md" when that link cannot be
// read (no /proc, for instance).
std::filesystem::path caminho_readme(const char* ligacao_do_executavel = "/proc/self/exe");

// The path as UTF-8 text, with U+FFFD for each byte sequence that is not.
std::string forma_de_exibicao(const std::filesystem::path& caminho);
