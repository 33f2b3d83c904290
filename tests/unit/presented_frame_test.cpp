#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "shell/presented_frame.h"
#include "support/headless.h"

namespace {

// One frame of a label at a place, in a colour.
void label(Headless& h, const char* text, ImVec2 at, ImU32 colour) {
  h.frame([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 100));
    ImGui::Begin("w");
    ImGui::GetWindowDrawList()->AddText(at, colour, text);
    ImGui::End();
  });
}

TEST(PresentedFrame, OnlyAFrameThatShowsSomethingNewIsDrawn) {
  Headless h;
  shell::PresentedFrame screen;
  const ImU32 white = IM_COL32_WHITE;
  // A new window is hidden in its first frame.
  label(h, "abc", {10, 10}, white);
  struct Step {
    const char* what;
    const char* text;
    ImVec2 at;
    ImU32 colour;
    bool forget_before;
    bool drawn;
  };
  const Step steps[] = {
      {"the first frame", "abc", {10, 10}, white, false, true},
      {"the same again", "abc", {10, 10}, white, false, false},
      {"and again", "abc", {10, 10}, white, false, false},
      {"other text", "abd", {10, 10}, white, false, true},
      {"moved", "abd", {10, 11}, white, false, true},
      {"another colour", "abd", {10, 11}, IM_COL32(255, 0, 0, 255), false, true},
      {"the same after an expose", "abd", {10, 11}, IM_COL32(255, 0, 0, 255), true, true},
      {"the same once more", "abd", {10, 11}, IM_COL32(255, 0, 0, 255), false, false},
  };
  for (const Step& s : steps) {
    label(h, s.text, s.at, s.colour);
    if (s.forget_before) screen.forget();
    EXPECT_EQ(screen.changed(*ImGui::GetDrawData()), s.drawn) << s.what;
  }
  h.resize(ImVec2(800, 600));
  label(h, "abd", {10, 11}, IM_COL32(255, 0, 0, 255));
  EXPECT_TRUE(screen.changed(*ImGui::GetDrawData())) << "a new size";
}

// A texture's pixels can change under the same draw commands (glyphs added
// to the atlas, an image uploaded): such a frame is drawn.
TEST(PresentedFrame, AFrameWithATextureToUploadIsDrawn) {
  Headless h;
  shell::PresentedFrame screen;
  label(h, "abc", {10, 10}, IM_COL32_WHITE);
  label(h, "abc", {10, 10}, IM_COL32_WHITE);
  ASSERT_TRUE(screen.changed(*ImGui::GetDrawData()));
  label(h, "abc", {10, 10}, IM_COL32_WHITE);
  ImDrawData data = *ImGui::GetDrawData();
  ImTextureData texture;
  ImVector<ImTextureData*> textures;
  textures.push_back(&texture);
  data.Textures = &textures;
  for (const ImTextureStatus status : {ImTextureStatus_WantCreate, ImTextureStatus_WantUpdates,
                                       ImTextureStatus_WantDestroy}) {
    texture.Status = status;
    EXPECT_TRUE(screen.changed(data)) << status;
  }
  texture.Status = ImTextureStatus_OK;
  EXPECT_FALSE(screen.changed(data));
}

}  // namespace

namespace {

// The atlas made in the upload after its first frame has an id only from
// the frame after: that alone is no new picture, and costs no drawing.
TEST(PresentedFrame, ATexturesNewIdIsNoNewPicture) {
  Headless h;
  shell::PresentedFrame screen;
  label(h, "abc", {10, 10}, IM_COL32_WHITE);
  label(h, "abc", {10, 10}, IM_COL32_WHITE);
  ImTextureData* atlas = ImGui::GetIO().Fonts->TexData;
  const ImTextureID id = atlas->TexID;
  atlas->SetTexID(ImTextureID_Invalid);
  atlas->SetStatus(ImTextureStatus_WantCreate);
  EXPECT_TRUE(screen.changed(*ImGui::GetDrawData())) << "the frame that creates it";
  atlas->SetTexID(id);
  atlas->SetStatus(ImTextureStatus_OK);
  EXPECT_FALSE(screen.changed(*ImGui::GetDrawData())) << "the same frame with the atlas's id";
}

}  // namespace
