// Images of the Markdown view: local PNG files read and decoded by a small
// pool of threads, images on screen first, and handed to the renderer as
// Dear ImGui textures whose total size stays within a budget.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/image_file.h"
#include "ui/file_read.h"

namespace ui { class Context; }
struct ImTextureData;

namespace markdown {

// Bytes of decoded pixels kept as textures. Past it, the images drawn least
// recently give theirs up and load again when they come back into view.
// Images drawn in the last frame are always kept, so one screen of images
// may exceed it.
inline constexpr std::size_t image_budget_bytes = std::size_t{128} << 20;

// Threads that read and decode images: decoding is bound by the CPU, and
// the GUI thread needs one too.
inline constexpr int image_worker_count = 2;

enum class ImageStatus {
  loading,   // its size is not known yet
  unloaded,  // its size is known, its pixels are not held: not drawn yet, or evicted
  ready,     // its texture can be drawn
  failed,
};

struct ImageEntry {
  ImageStatus status = ImageStatus::loading;
  ImTextureRef texture;       // for ImGui::Image and ImDrawList::AddImage while ready
  ImVec2 size_px{0.0f, 0.0f};  // the file's own size, known from unloaded on
  std::string error;          // why it failed, for the reader
  std::string path;           // the local file the destination names; empty for other schemes
};

// A destination as written in the document, made a local path: "file://"
// is stripped, a bare path is taken as is (relative to the working
// directory). Other schemes give an error: the viewer never goes online.
struct ResolvedImage {
  std::string path;
  std::string error;
};
ResolvedImage resolve_image_destination(std::string_view destination);

// Loads the images of one GUI context: one entry per file, however the
// document spells its path (same device and inode, size and time of the
// last change). GUI thread only. Must go before the GUI context: its
// textures are handed back to that context.
class ImageLoader {
 public:
  // Runs on the loading threads; replaceable so tests can hold a load in
  // flight or count reads. The default reads the file with
  // max_image_file_bytes.
  using FileReader = std::function<ui::FileBytes(const std::string& path)>;

  explicit ImageLoader(const ui::Context& gui, FileReader read_file = {}, std::size_t budget_bytes = image_budget_bytes);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // For layout: the image's state. The first call for a destination finds
  // its file and queues reading its size, behind every image on screen.
  // The reference stays valid until the next poll().
  const ImageEntry& get(std::string_view destination);
  // For drawing, width_px wide on screen in this frame: its loading goes
  // ahead of everything not on screen. Once its size is known, an image
  // without pixels (not yet decoded, or evicted) is decoded, at a reduced
  // size when the file is far wider than width_px; drawn wider than it was
  // decoded, it is decoded again. Drawn images are the last to be evicted.
  const ImageEntry& draw(std::string_view destination, float width_px);
  // Once a frame, before get() and draw(): turns finished work into
  // textures, frees their pixels once the renderer has them, and evicts
  // past the budget.
  void poll();
  // Whether an image got its size, or failed, since the last call: the
  // layout made before then is stale.
  bool take_layout_change();
  // The document changed: destinations are found again, and files no
  // destination asked for by the next poll() are dropped.
  void new_document();

  // True while an image's size is unknown or its pixels are being decoded.
  bool loading() const;
  // Bytes of pixels held in textures.
  std::size_t resident_bytes() const { return resident_bytes_; }

 private:
  struct Job;
  struct Shared;
  struct File {
    std::uint64_t id = 0;
    std::string identity;  // its key in ids_by_identity_
    ImageEntry image;
    std::shared_ptr<Job> job;          // queued or running; one at a time
    ImTextureData* texture = nullptr;  // owned while the image is ready
    std::uint32_t decoded_width_px = 0;
    std::uint64_t last_drawn = 0;  // the poll count of the last draw(); 0: never drawn
    std::uint64_t generation = 0;  // of the last document that asked for it
  };

  File& file_of(std::string_view destination);
  File& add_file(std::string_view destination);
  void queue(File& file, bool decode, std::uint32_t max_width_px, bool on_screen);
  void start_workers();
  void apply_finished();
  void free_uploaded_pixels();
  void evict_past_budget();
  void drop_unused_files();
  void release_texture(File& file);

  const ui::Context& gui_;
  std::shared_ptr<Shared> shared_;  // also held by the loading threads
  std::size_t budget_bytes_;
  int workers_ = 0;
  std::uint64_t frame_ = 0;  // polls so far
  std::uint64_t generation_ = 0;  // documents so far
  bool collect_ = false;          // a document changed: drop unused files at the next poll
  bool layout_changed_ = false;
  std::size_t resident_bytes_ = 0;
  std::uint64_t next_file_id_ = 1;
  std::map<std::string, std::uint64_t, std::less<>> destinations_;
  std::map<std::string, std::uint64_t> ids_by_identity_;
  std::unordered_map<std::uint64_t, File> files_;
  std::vector<std::uint64_t> uploading_;   // files whose texture still holds its pixels
  std::vector<ImTextureData*> retiring_;   // released since the last poll, handed back at its end
};

}  // namespace markdown
