// Word, character and line counts of a text, taken over the raw Markdown.
#pragma once

#include <cstdint>
#include <string_view>

struct Estatisticas {
  std::uint64_t palavras = 0;
  std::uint64_t caracteres = 0;
  std::uint64_t linhas = 0;

  bool operator==(const Estatisticas&) const = default;
};

// Words are maximal runs of non-White_Space code points, characters are
// scalar values, and lines are the line feeds plus one for a non-empty tail.
Estatisticas contar_estatisticas(std::string_view texto);
