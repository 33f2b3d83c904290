// cmark-gfm alone on a README, as a process of its own: reads the file
// named by its first argument, parses it with the extensions the viewer
// turns on (and with --html renders it to HTML), and writes to stderr the
// CLOCK_MONOTONIC time, in nanoseconds, at which that is done. The scale
// benchmark times it from exec, as it times the viewer.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
  for (const char* name : {"table", "strikethrough", "tasklist"})
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  cmark_parser_feed(parser, text.data(), text.size());
  cmark_node* root = cmark_parser_finish(parser);
  if (argc > 2 && std::string_view(argv[2]) == "--html")
    std::free(cmark_render_html(root, CMARK_OPT_FOOTNOTES, cmark_parser_get_syntax_extensions(parser)));
  timespec done{};
  clock_gettime(CLOCK_MONOTONIC, &done);
  std::fprintf(stderr, "%lld\n", static_cast<long long>(done.tv_sec) * 1'000'000'000LL + done.tv_nsec);
  return root != nullptr ? 0 : 1;
}
