// Markdown on standard input, HTML of the parsed document model on standard
// output: how the conformance test runs cmark-gfm's examples through our
// parser rather than through cmark's own renderer.
//
// With --nul-separated, the input is many documents separated by NUL bytes
// and the output their HTML, each followed by a NUL: hundreds of examples in
// one process, which matters under a sanitizer's slow start. With --slices,
// each text is parsed the way a long one is, in small slices.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "markdown/parse/parse.h"
#include "md2html/html.h"

int main(int argc, char** argv) {
  bool many = false;
  markdown::ParseLimits limits;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--nul-separated") == 0) {
      many = true;
    } else if (std::strcmp(argv[i], "--slices") == 0 && i + 1 < argc) {
      // Every text is parsed in slices of about this many bytes.
      limits.whole_text_bytes = 0;
      limits.slice_bytes = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
      limits.cut_anywhere = false;
    } else {
      std::cerr << "usage: md2html [--nul-separated] [--slices BYTES] < markdown > html\n";
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (!many) {
    std::cout << markdown::to_html(markdown::parse(input, limits));
  } else {
    std::string_view rest = input;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      std::cout << markdown::to_html(markdown::parse(rest.substr(0, end), limits)) << '\0';
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
