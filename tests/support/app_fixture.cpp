/*
 * Plays the user of a headless viewer: gestures are queued as input and take effect when a frame
 * runs, and the lookups then read the items that the layout trace recorded. open() must come
 * first, since it creates the app that every frame draws. Work done by background threads is
 * awaited by running more frames, up to a limit so that a hang cannot block the suite.
 */
#include "support/app_fixture.h"

#include <imgui_internal.h>

#include <chrono>
#include <string>
#include <thread>

ImGuiWindow* scroll_window() {
  for (ImGuiWindow* w : GImGui->Windows)
    if (std::string(w->Name).find("painel_documento") != std::string::npos) return w;
  return nullptr;
}

void AppFixture::open(const std::string& readme, const std::string& name) {
  readme_path = dir.write(name, readme);
  // Tracing is switched on before the app exists, so even the first frame is recorded.
  h.gui().trace().enable(true);
  app = novo(h.creation(), readme_path);
  frame();
  frame();
  // A README large enough to be read and parsed in the background shows
  // its document some frames later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reading the file and parsing it are separate stages, and either one may still be running.
  const auto busy = [&] { return app->a_ler() || app->vista_markdown.parsing(); };
  if (!busy()) return;
  while (busy() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    frame();
  }
  ASSERT_FALSE(busy()) << "the background reading or parse never ended";
  frame();
}

const ui::TracedItem* AppFixture::find(const std::string& kind, const std::string& text) const {
  for (const ui::TracedItem& it : h.gui().trace().items())
    if (it.kind == kind && it.text == text) return &it;
  return nullptr;
}

const ui::TracedItem& AppFixture::item(const std::string& kind, const std::string& text) const {
  // Gives the caller a valid reference when nothing matches; the failed expectation has already
  // marked the test.
  static const ui::TracedItem none{};
  const ui::TracedItem* found = find(kind, text);
  EXPECT_NE(found, nullptr) << "no " << kind << " \"" << text << "\" was laid out";
  return found ? *found : none;
}

std::vector<ui::TracedItem> AppFixture::items(const std::string& kind) const {
  std::vector<ui::TracedItem> found;
  for (const ui::TracedItem& it : h.gui().trace().items())
    if (it.kind == kind) found.push_back(it);
  return found;
}

void AppFixture::hover(const ui::TracedItem& target) {
  h.mouse_move(ImVec2((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2));
  frame();
}

void AppFixture::click(const ui::TracedItem& target) {
  // Worked out before any frame runs, as the target may be an entry of the trace itself.
  const ImVec2 centre((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2);
  h.mouse_move(centre);
  frame();
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
}

void AppFixture::find_everywhere(const std::string& query) {
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  h.type(query.c_str());
  frame();  // the find bar hands the query over
  for (int i = 0; i < 10'000 && app->vista_markdown.find_status().searching; ++i) frame();
  for (int i = 0; i < 3; ++i) frame();
}

std::string AppFixture::clipboard_after(const std::string& before) {
  // Waits about ten seconds at least before giving up and returning the old text. `before` must
  // differ from the expected copy, or the wait runs to its end.
  for (int i = 0; i < 5'000 && ImGui::GetClipboardText() == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    frame();
  }
  return ImGui::GetClipboardText();
}
