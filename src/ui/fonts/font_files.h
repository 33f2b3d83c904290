// System font files mapped into memory once each, however many atlas
// sources draw from them: Dear ImGui would otherwise read and copy a whole
// file for every source, and a symbol font merged behind five faces is
// megabytes read five times before the first frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <map>
#include <string>

namespace ui {

class FontFiles {
 public:
  FontFiles() = default;
  FontFiles(const FontFiles&) = delete;
  FontFiles& operator=(const FontFiles&) = delete;
  // Unmaps every file: the atlas that drew from them must be gone by then.
  ~FontFiles();

  // Adds the font file at `path` to the atlas as AddFontFromFileTTF does,
  // sharing its one mapping; null when the file cannot be mapped or is not
  // a font.
  ImFont* add(ImFontAtlas& atlas, const std::string& path, float size_px, ImFontConfig config = {});

 private:
  struct Mapping {
    void* data = nullptr;
    std::size_t size = 0;
  };
  const Mapping* map(const std::string& path);

  std::map<std::string, Mapping> mappings_;
};

}  // namespace ui
