// Images of the Markdown view: local PNG files read and decoded off the GUI
// thread, then handed to the renderer as Dear ImGui textures.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_read.h"

namespace ui { class Context; }
struct ImTextureData;

namespace markdown {

// Largest image file read, in bytes: a README may point at anything, and a
// huge file must not exhaust memory before the decoder even sees it.
inline constexpr std::size_t max_image_file_bytes = std::size_t{64} << 20;

enum class ImageStatus { loading, ready, failed };

struct ImageEntry {
  ImageStatus status = ImageStatus::loading;
  ImTextureRef texture;  // for ImGui::Image and ImDrawList::AddImage once ready
  ImVec2 size_px{0.0f, 0.0f};
  std::string error;  // why it failed, for the reader
  std::string path;   // the local file the destination names; empty for other schemes
};

// A destination as written in the document, made a local path: "file://"
// is stripped, a bare path is taken as is (relative to the working
// directory). Other schemes give an error: the viewer never goes online.
struct ResolvedImage {
  std::string path;
  std::string error;
};
ResolvedImage resolve_image_destination(std::string_view destination);

// Loads each image once per GUI context and keeps its texture while it
// lives. GUI thread only; loading runs on one thread per file. Must go
// before the GUI context: its textures are handed back to that context.
class ImageLoader {
 public:
  // Runs on the loading threads; replaceable so tests can hold a load in
  // flight. The default reads the file with max_image_file_bytes.
  using FileReader = std::function<ui::FileBytes(const std::string& path)>;

  explicit ImageLoader(const ui::Context& gui, FileReader read_file = {});
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The image's current state; the first call for a destination starts
  // loading it. The reference stays valid as long as the loader.
  const ImageEntry& get(std::string_view destination);
  // Turns finished loads into textures; get() does it too, for its image.
  void poll();
  // True while any image has not yet become ready or failed.
  bool loading() const;

 private:
  struct Shared;

  void start(const std::string& destination, ImageEntry& entry);

  const ui::Context& gui_;
  FileReader read_file_;
  std::shared_ptr<Shared> shared_;  // also held by the loading threads
  std::map<std::string, ImageEntry, std::less<>> entries_;
  std::vector<ImTextureData*> textures_;  // owned
};

}  // namespace markdown
