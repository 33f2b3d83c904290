#include <gtest/gtest.h>

#include <string>

#include "markdown/layout/highlight.h"
#include "support/app_fixture.h"

namespace {

class CodeBlock : public AppFixture {
 protected:
  // Presses at one point of the window, drags to another and releases,
  // a frame per step as a real pointer would.
  void drag(ImVec2 from, ImVec2 to) {
    h.mouse_move(from);
    frame();
    h.mouse_button(ImGuiMouseButton_Left, true);
    frame();
    for (int i = 1; i <= 4; ++i) {
      h.mouse_move(ImVec2(from.x + (to.x - from.x) * static_cast<float>(i) / 4, from.y + (to.y - from.y) * static_cast<float>(i) / 4));
      frame();
    }
    h.mouse_button(ImGuiMouseButton_Left, false);
    frame();
  }
  std::string clipboard() const { return ImGui::GetClipboardText() ? ImGui::GetClipboardText() : ""; }
  ui::TracedItem copy_button() const { return items("md_copy_button").at(0); }
};

TEST_F(CodeBlock, CopyWithoutSelectionTakesTheWholeBlockWithoutItsLastNewline) {
  open("```\nlinha um\n\U0001F319 lua \u00E9\n```\n");
  ImGui::SetClipboardText("");
  EXPECT_EQ(copy_button().text, "\U0001F5D0");
  click(copy_button());
  EXPECT_EQ(clipboard(), "linha um\n\U0001F319 lua \u00E9");
  // The tick shows from the next frame, as long as the pointer rests there.
  frame();
  EXPECT_EQ(copy_button().text, "\u2714");
  frame();
  EXPECT_EQ(copy_button().text, "\u2714");
  h.mouse_move(ImVec2(500.0f, 500.0f));
  frame();
  frame();
  EXPECT_EQ(copy_button().text, "\U0001F5D0");
}

TEST_F(CodeBlock, CopyAfterADragTakesExactlyTheSelection) {
  open("```\nabcdefghij\n```\n");
  const ui::TracedItem& letras = item("md_text", "abcdefghij");
  const float por_letra = (letras.max.x - letras.min.x) / 10;
  const float y = (letras.min.y + letras.max.y) / 2;
  // From the middle of "c" to the middle of "g": the text field snaps to
  // the nearest boundaries, c..f.
  drag(ImVec2(letras.min.x + por_letra * 2.4f, y), ImVec2(letras.min.x + por_letra * 6.4f, y));
  click(copy_button());
  EXPECT_EQ(clipboard(), "cdef");
}

TEST_F(CodeBlock, KeepsCharactersBeyondTheBasicPlaneWhenCopyingASelection) {
  open("```\nx\U0001F600y\U0001F319z\n```\n");
  const ui::TracedItem linha = items("md_text").at(0);
  const float y = (linha.min.y + linha.max.y) / 2;
  drag(ImVec2(linha.min.x + 1.0f, y), ImVec2(linha.max.x + 40.0f, y));
  click(copy_button());
  EXPECT_EQ(clipboard(), "x\U0001F600y\U0001F319z");
}

struct Coloracao {
  const char* etiqueta;
  const char* trecho;       // a piece of the code
  bool colorido;            // drawn in the code theme's keyword colour
  ui::Color32 cor_simples;  // otherwise, this colour (dark palette)
};

class Cores : public CodeBlock, public testing::WithParamInterface<Coloracao> {};

TEST_P(Cores, FollowTheFenceTagInLowerCase) {
  open(std::string("```") + GetParam().etiqueta + "\nfn main() {}\n```\n");
  const ui::TracedItem* fn = find("md_text", "fn");
  if (GetParam().colorido) {
    ASSERT_NE(fn, nullptr);
    const markdown::Rgba k = markdown::dark_code_theme().keyword;
    EXPECT_EQ(fn->color, ui::Color32::rgb(k.r, k.g, k.b));
  } else {
    // Uncoloured code is one run of one colour.
    EXPECT_EQ(fn, nullptr);
    const ui::TracedItem& linha = item("md_text", "fn main() {}");
    EXPECT_EQ(linha.color, GetParam().cor_simples);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Cores,
    testing::Values(Coloracao{"rust", "fn", true, {}}, Coloracao{"Rust", "fn", true, {}},
                    Coloracao{"rs", "fn", true, {}},
                    Coloracao{"js", "", false, ui::Color32::gray(220)},
                    Coloracao{"", "", false, ui::Color32::gray(140)}));

TEST_F(CodeBlock, UnknownTagsAreGreyOnTheLightPaletteToo) {
  open("```js\nlet a = 1;\n```\n");
  click(item("button", "\u2600"));
  frame();
  EXPECT_EQ(item("md_text", "let a = 1;").color, ui::Color32::gray(96));
}


// A selection made in a code block must not outlive the text it indexes:
// after a reload shortens the block, drawing and copying index the new text.
TEST_F(CodeBlock, ReloadThatShortensASelectedBlockDropsTheSelection) {
  std::string longo = "```\n";
  for (int i = 0; i < 40; ++i) longo += "linha " + std::to_string(i) + " de um bloco de c\u00F3digo\n";
  longo += "```\n";
  open(longo);
  const ui::TracedItem primeira = items("md_text").at(0);
  h.mouse_move(ImVec2(primeira.min.x + 2.0f, (primeira.min.y + primeira.max.y) / 2));
  frame();
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  h.key_down(ImGuiKey_A, ImGuiMod_Ctrl);
  frame();
  h.key_up(ImGuiKey_A, ImGuiMod_Ctrl);
  frame();

  dir.write("README.md", "```\ncurto\n```\n");
  h.key_down(ImGuiKey_F5);
  frame();
  h.key_up(ImGuiKey_F5);
  frame();
  frame();
  ImGui::SetClipboardText("");
  click(copy_button());
  EXPECT_EQ(clipboard(), "curto");
}

}  // namespace
