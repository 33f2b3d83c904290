// Generated READMEs of the shapes that strain a viewer: long prose, one huge
// code block, a huge list, a very wide table, text the parser finds costly.
// Deterministic: the same document every run.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace scale {

inline std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

inline std::string three_lines() { return "# orvalen\n\nUm leitor pequeno.\n"; }

// A curated list of links, one item a line, like the awesome-* READMEs.
inline std::string list_of_links(std::size_t bytes) {
  std::string text = "# Lista de projetos\n\n";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i % 40 == 0) text += "\n## Secção " + std::to_string(i / 40) + "\n\n";
    text += "- [projeto-" + std::to_string(i) + "](https://example.org/grupo/projeto-" + std::to_string(i) +
            ") - Uma biblioteca pequena para tratar de coisas do n\u00FAmero " + std::to_string(i) + ".\n";
  }
  return text;
}

// Many READMEs one after another: headings, prose with inline markup,
// install and usage code, lists, tables, quotes.
inline std::string readmes(std::size_t bytes) {
  static constexpr std::string_view words[] = {
      "the", "viewer", "renders", "a", "file", "with", "**bold**", "*emphasis*", "`inline code`",
      "[a link](https://example.org/docs)", "configuration", "options", "and", "of", "to", "build", "install",
      "run", "tests", "documentation", "p\u00E1gina", "cora\u00E7\u00E3o", "library", "support", "platform"};
  std::mt19937 random(7);
  auto sentence = [&](int n) {
    std::string s;
    for (int w = 0; w < n; ++w) s += std::string(words[random() % std::size(words)]) + (w + 1 < n ? " " : ". ");
    return s;
  };
  std::string text;
  for (int project = 0; text.size() < bytes; ++project) {
    const std::string name = "projeto-" + std::to_string(project);
    text += "# " + name + "\n\n";
    text += "[![build](https://example.org/badge/" + name + ".svg)](https://example.org/ci/" + name + ")\n\n";
    for (int p = 0; p < 3; ++p) text += sentence(25) + sentence(18) + "\n\n";
    text += "## Installation\n\n```bash\ngit clone https://example.org/" + name + ".git\ncd " + name +
            "\nmake -j4 && sudo make install\n```\n\n";
    text += "## Usage\n\n" + sentence(20) + "\n\n";
    text += "```python\nimport sys\n\ndef main(args):\n    for a in args:\n        print(f\"{a}: {len(a)}\")  # count\n    return 0\n\n"
            "if __name__ == \"__main__\":\n    sys.exit(main(sys.argv[1:]))\n```\n\n";
    text += "## Features\n\n";
    for (int i = 0; i < 6; ++i) text += "- " + sentence(8) + "\n";
    text += "\n| Option | Default | Meaning |\n|---|---|---|\n";
    for (int i = 0; i < 5; ++i)
      text += "| `opt" + std::to_string(i) + "` | " + std::to_string(i * 10) + " | " + sentence(6) + " |\n";
    text += "\n> **Note:** " + sentence(15) + "\n\n";
    text += "## License\n\nMIT \u00A9 " + name + "\n\n";
  }
  return text;
}

// One fenced block of generated code, about `bytes` long.
inline std::string one_code_block(std::size_t bytes) {
  std::string text = "# C\u00F3digo\n\n```cpp\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "int function_" + std::to_string(i) + "(int x) { return x * " + std::to_string(i) +
            " + 1; }  // line " + std::to_string(i) + "\n";
  return text + "```\n";
}

inline std::string task_list(int items) {
  std::string text = "# Tarefas\n\n";
  for (int i = 0; i < items; ++i) text += (i % 2 ? "- [x] feita " : "- [ ] por fazer ") + std::to_string(i) + "\n";
  return text;
}

inline std::string wide_table(int columns, int rows) {
  std::string text = "# Tabela\n\n|";
  for (int c = 0; c < columns; ++c) text += " c" + std::to_string(c) + " |";
  text += "\n|";
  text += repeat("---|", columns);
  text += "\n";
  for (int r = 0; r < rows; ++r) {
    text += "|";
    text += repeat(" v |", columns);
    text += "\n";
  }
  return text;
}

// One paragraph on one line, as text pasted from a word processor comes.
inline std::string one_paragraph(std::size_t bytes) {
  static constexpr std::string_view words[] = {"the", "paragraph", "goes", "on", "*and*", "on", "without",
                                               "a", "break", "of", "**any**", "kind", "cora\u00E7\u00E3o"};
  std::mt19937 random(11);
  std::string text = "# Par\u00E1grafo\n\n";
  while (text.size() < bytes) text += std::string(words[random() % std::size(words)]) + " ";
  return text + "\n";
}

inline std::string comment_openers(std::size_t count) { return "a" + repeat("<!--", count); }

struct Document {
  std::string name;
  std::string text;
};

inline std::vector<Document> documents() {
  return {
      {"3 lines", three_lines()},
      {"404 KB list of links", list_of_links(404'000)},
      {"11 MB of READMEs", readmes(11'000'000)},
      {"8.6 MB in one code block", one_code_block(8'600'000)},
      {"160,000-item task list", task_list(160'000)},
      {"10,000-column table", wide_table(10'000, 10)},
      {"4 MB in one paragraph", one_paragraph(4'000'000)},
      {"1.5 million <!-- after a letter", comment_openers(1'500'000)},
  };
}

// The document's first `bytes`, cut after a whole line where there is one,
// and never inside a UTF-8 sequence.
inline std::string first_part(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = text.rfind('\n', bytes);
  if (end == std::string::npos || end == 0) {
    end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  } else {
    ++end;
  }
  return text.substr(0, end);
}

}  // namespace scale
