// A viewer on a README of the test's own, run headless with its layout
// traced, plus the gestures the tests use on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/md_app.h"
#include "support/headless.h"
#include "support/temp_dir.h"

struct ImGuiWindow;

// The document's scroll area, a child window Dear ImGui names after its
// parent; nullptr before the first frame.
ImGuiWindow* scroll_window();

class AppFixture : public testing::Test {
 protected:
  // Writes the README, creates the app and runs two frames, so panels that
  // size themselves from the previous frame have settled (and more, until a
  // README parsed in the background shows its document).
  void open(const std::string& readme, const std::string& name = "README.md");
  void frame() { h.frame(*app); }
  // A key pressed in one frame and released in the next.
  void press(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key);
    frame();
  }

  // Ctrl+F and `query` typed; frames run until every match is found and
  // the view has gone to the first.
  void find_everywhere(const std::string& query);

  // What the clipboard holds once it no longer holds `before`: a large
  // copy comes from a thread, a few frames after Ctrl+C.
  std::string clipboard_after(const std::string& before);

  // The traced item of that kind whose text is `text`; fails the test when
  // there is none.
  const ui::TracedItem& item(const std::string& kind, const std::string& text) const;
  const ui::TracedItem* find(const std::string& kind, const std::string& text) const;
  std::vector<ui::TracedItem> items(const std::string& kind) const;

  // Press and release of the primary button over the centre of a traced item.
  void click(const ui::TracedItem& target);
  void hover(const ui::TracedItem& target);

  TempDir dir;
  std::filesystem::path readme_path;
  Headless h;
  std::unique_ptr<MdApp> app;
};
