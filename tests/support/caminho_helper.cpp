// Prints the README path this executable would read, for the tests that
// start it through symbolic links.
#include <cstdio>

#include "app/caminho.h"

int main() {
  std::fputs(caminho_readme().c_str(), stdout);
  return 0;
}
