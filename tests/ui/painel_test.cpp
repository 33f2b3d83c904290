/*
 * Opens short and long texts in the app and checks where the document's frame lies, what an empty
 * text leaves on screen and how far the view scrolls. Input given through `h` is followed by
 * `frame()` before a result is read, since the view answers it while drawing. Places come from the
 * traced items of the last frame, scroll offsets from the ImGui window itself.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <string>

#include "support/app_fixture.h"

namespace {

class Painel : public AppFixture {};

TEST_F(Painel, DocumentAreaStarts28FromTheLeftAnd26FromTheTop) {
  open("curto");
  const ui::TracedItem documento = items("frame").at(0);
  // The frame starts at 8, the same x as the scroll area, and 20 points of inner space put the
  // text at 28. Downwards it is 8 + 18 = 26.
  EXPECT_FLOAT_EQ(documento.min.x + 20.0f, 28.0f);
  EXPECT_FLOAT_EQ(documento.min.y + 18.0f, 26.0f);
  // A narrow text still gets the whole width: the frame spans the scroll area.
  const ui::TracedItem area = items("scroll_area").at(0);
  EXPECT_FLOAT_EQ(documento.max.x, area.max.x);
  EXPECT_FLOAT_EQ(area.min.x, 8.0f);
  EXPECT_FLOAT_EQ(area.max.x, 1024.0f - 8.0f);
}

TEST_F(Painel, EmptyTextLeavesThePanelEmptyAndTheBarUnchanged) {
  open("");
  EXPECT_EQ(item("panel", "central").color, (ui::Color32::rgb(0x20, 0x24, 0x2B)));
  EXPECT_FLOAT_EQ(item("panel", "barra_inferior").max.y - item("panel", "barra_inferior").min.y, 42.0f);
  EXPECT_NE(find("label", "0 palavras \u00B7 0 caracteres \u00B7 0 linhas"), nullptr);
}

TEST_F(Painel, ReloadKeepsTheScrollOffsetAndClampsItToAShorterText) {
  std::string longo;
  for (int i = 0; i < 400; ++i) longo += "linha " + std::to_string(i) + "\n\n";
  open(longo);
  const ui::TracedItem area = items("scroll_area").at(0);
  h.mouse_move(ImVec2((area.min.x + area.max.x) / 2, (area.min.y + area.max.y) / 2));
  for (int i = 0; i < 10; ++i) {
    h.wheel(-5.0f);
    frame();
  }
  ImGuiWindow* janela = scroll_window();
  ASSERT_NE(janela, nullptr);
  const float antes = janela->Scroll.y;
  ASSERT_GT(antes, 100.0f);

  h.key_down(ImGuiKey_F5);
  frame();
  frame();
  EXPECT_FLOAT_EQ(janela->Scroll.y, antes);

  std::string curto;
  for (int i = 0; i < 60; ++i) curto += "linha " + std::to_string(i) + "\n\n";
  dir.write("README.md", curto);
  h.key_down(ImGuiKey_F5);
  frame();
  frame();
  EXPECT_LT(janela->Scroll.y, antes);
  // Sixty paragraphs still outgrow the area, so the old offset is cut to the new end and not to
  // zero.
  EXPECT_FLOAT_EQ(janela->Scroll.y, janela->ScrollMax.y);
  EXPECT_GT(janela->Scroll.y, 0.0f);
}

TEST_F(Painel, DraggingTheContentScrollsIt) {
  std::string longo;
  for (int i = 0; i < 200; ++i) longo += "linha " + std::to_string(i) + "\n\n";
  open(longo);
  ImGuiWindow* janela = scroll_window();
  ASSERT_NE(janela, nullptr);
  // This point is well to the right of the short lines, where a drag moves the view. One begun on
  // text would select instead.
  h.mouse_move(ImVec2(400.0f, 500.0f));
  frame();
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  for (int y = 480; y >= 200; y -= 20) {
    h.mouse_move(ImVec2(400.0f, static_cast<float>(y)));
    frame();
  }
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  // Pulled up by 300 points, less the drag threshold.
  EXPECT_GT(janela->Scroll.y, 250.0f);
  EXPECT_LE(janela->Scroll.y, 300.0f);
}

TEST_F(Painel, SurvivesWindowsSmallerThanItsMinimum) {
  open("# T\u00EDtulo\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncodigo\n```\n\n> [!NOTE]\n> nota\n");
  // The usual size comes last, so the checks below run on a window with room for the text again.
  for (const ImVec2 size : {ImVec2(120.0f, 60.0f), ImVec2(1.0f, 1.0f), ImVec2(0.0f, 0.0f), ImVec2(1024.0f, 680.0f)}) {
    h.resize(size);
    frame();
    frame();
  }
  EXPECT_NE(find("md_text", "T\u00EDtulo"), nullptr);
  EXPECT_FLOAT_EQ(item("panel", "barra_inferior").max.y - item("panel", "barra_inferior").min.y, 42.0f);
}

}  // namespace
