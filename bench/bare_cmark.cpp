// cmark-gfm alone on a README, as a process of its own: reads the file
// named by its first argument, parses it with the extensions the viewer
// turns on (and with --html renders it to HTML), and writes to stderr the
// CLOCK_MONOTONIC time, in nanoseconds, at which that is done. The scale
// benchmark times it from exec, as it times the viewer.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "cmark_reference.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const CmarkReference cmark(text);
  if (argc > 2 && std::string_view(argv[2]) == "--html") cmark.render_html();
  timespec done{};
  clock_gettime(CLOCK_MONOTONIC, &done);
  std::fprintf(stderr, "%lld\n", static_cast<long long>(done.tv_sec) * 1'000'000'000LL + done.tv_nsec);
  return cmark.parsed() ? 0 : 1;
}
