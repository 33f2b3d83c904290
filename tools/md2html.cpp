// Markdown on standard input, HTML of the parsed document model on standard
// output: how the conformance test runs cmark-gfm's examples through our
// parser rather than through cmark's own renderer.
//
// With --nul-separated, the input is many documents separated by NUL bytes
// and the output their HTML, each followed by a NUL: hundreds of examples in
// one process, which matters under a sanitizer's slow start.
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "markdown/html.h"
#include "markdown/parse.h"

int main(int argc, char** argv) {
  const bool many = argc > 1 && std::strcmp(argv[1], "--nul-separated") == 0;
  if (argc > 2 || (argc == 2 && !many)) {
    std::cerr << "usage: md2html [--nul-separated] < markdown > html\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (!many) {
    std::cout << markdown::to_html(markdown::parse(input));
  } else {
    std::string_view rest = input;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      std::cout << markdown::to_html(markdown::parse(rest.substr(0, end))) << '\0';
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
