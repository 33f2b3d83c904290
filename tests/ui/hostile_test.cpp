#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/app_fixture.h"

namespace {

struct Hostil {
  const char* nome;
  std::string texto;
  const char* visivel;  // the start of a text that must be drawn
};

void PrintTo(const Hostil& h, std::ostream* os) { *os << h.nome; }

class Hostile : public AppFixture, public testing::WithParamInterface<Hostil> {};

// Nesting the input controls must never become stack depth: these render,
// and the text inside is still drawn.
TEST_P(Hostile, RendersWithoutCrashing) {
  open(GetParam().texto);
  frame();
  const auto drawn = items("md_text");
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                          [](const ui::TracedItem& t) { return t.text.rfind(GetParam().visivel, 0) == 0; }))
      << GetParam().nome;
}

std::string repetir(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Deep, Hostile,
    testing::Values(Hostil{"quotes_100000_deep", repetir("> ", 100000) + "fundo\n", "fundo"},
                    Hostil{"emphasis_100000_deep", repetir("*", 100000) + "x" + repetir("*", 100000) + "\n", "x"},
                    Hostil{"lists_100000_deep", repetir("- ", 100000) + "item\n", "- - - "},
                    Hostil{"brackets_100000", repetir("[", 100000) + "a" + repetir("]", 100000) + "\n", "[[[["}),
    [](const testing::TestParamInfo<Hostil>& p) { return std::string(p.param.nome); });

}  // namespace
