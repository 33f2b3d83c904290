// libFuzzer target: any bytes as a link's destination, through the policy
// that decides what reaches the desktop. What it lets through is handed
// over with no NUL, tab or line break, never reads as an option, and names
// no scheme but those a browser or mail program opens itself, or file:.
// Build with -DORVALEN_FUZZ=ON and clang; run:
// build-fuzz/fuzz/link_fuzz -max_len=256 fuzz/corpus/link/
#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/link_policy.h"

namespace {

// The scheme xdg-open would read in what it is handed, in lower case; empty
// for none. Written apart from the policy's own reading, to check it.
std::string scheme_read_by_opener(std::string_view handed) {
  const std::size_t colon = handed.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(handed[0]))) return {};
  std::string scheme;
  for (const char c : handed.substr(0, colon)) {
    const auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    scheme.push_back(static_cast<char>(std::tolower(u)));
  }
  return scheme;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view destination(reinterpret_cast<const char*>(data), size);
  if (shell::refusal_of(destination)) return 0;
  const std::string handed = shell::cleaned(destination);
  if (handed.empty() || handed.front() == '-') std::abort();
  if (handed.find_first_of(std::string_view("\0\t\n\r", 4)) != std::string::npos) std::abort();
  constexpr std::array<std::string_view, 5> opened{"", "http", "https", "mailto", "file"};
  if (std::find(opened.begin(), opened.end(), scheme_read_by_opener(handed)) == opened.end()) std::abort();
  return 0;
}
