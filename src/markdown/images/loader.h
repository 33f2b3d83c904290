// Images of the Markdown view: local PNG files read and decoded by a small
// pool of threads, images on screen first, and handed to the renderer as
// Dear ImGui textures whose total size stays within a budget.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/file_read.h"
#include "markdown/images/image_file.h"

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

// The time each frame may spend finding the files of destinations asked
// for the first time (at least one is found in each frame).
inline constexpr std::chrono::microseconds image_lookup_time_per_frame{2000};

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
// last change). What a frame asks for goes to the loading threads when the
// frame ends. GUI thread only. Must go before the GUI context: its
// textures are handed back to that context.
class ImageLoader {
 public:
  // Runs on the loading threads; replaceable so tests can hold a load in
  // flight or count reads. The default reads the file with
  // max_image_file_bytes.
  using FileReader = std::function<io::FileBytes(const std::string& path)>;

  explicit ImageLoader(const ui::Context& gui, FileReader read_file = {}, std::size_t budget_bytes = image_budget_bytes,
                       std::chrono::microseconds lookup_time = image_lookup_time_per_frame);
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // For layout: the image's state. `key` numbers the destination in the
  // document (the view gives its link's index): a layout that asks again
  // finds it at once. One key names one destination until new_document().
  // The first call for a key finds its file and queues reading its size,
  // behind every image on screen; once this frame has spent its time for
  // finding files, the file is found in a later frame, and the image is
  // loading until then. The reference stays valid until the next poll().
  const ImageEntry& get(std::size_t key, std::string_view destination);
  // For drawing, width_px wide on screen in this frame: its file is found
  // ahead of the others, and its loading goes ahead of everything not on
  // screen. Once its size is known, an image without pixels (not yet
  // decoded, or evicted) is decoded, at a reduced size when the file is far
  // wider than width_px; drawn wider than it was decoded, it is decoded
  // again. Drawn images are the last to be evicted.
  const ImageEntry& draw(std::size_t key, std::string_view destination, float width_px);
  // Once a frame, before get() and draw(): turns finished work into
  // textures, frees their pixels once the renderer has them, and evicts
  // past the budget. Passes that build the frame again change nothing.
  void poll();
  // Whether an image got its size, or failed, since the last call: the
  // layout made before then is stale.
  bool take_layout_change();
  // The document changed: keys name other destinations, which are found
  // again, and files none of them asked for by the next poll() are dropped.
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

  File* asked(std::size_t key) const;  // null: not asked for in this document
  File*& slot(std::size_t key);
  File& file_for(std::size_t key, std::string_view destination, bool drawn);
  File& find(std::size_t key, std::string_view destination);
  void find_deferred();
  File& add_file(std::string_view destination);
  void queue(File& file, bool decode, std::uint32_t max_width_px, bool on_screen);
  void list_new_jobs();
  void start_workers();
  void apply_finished();
  void free_uploaded_pixels();
  void evict_past_budget();
  void drop_unused_files();
  void release_texture(File& file);

  const ui::Context& gui_;
  std::shared_ptr<Shared> shared_;  // also held by the loading threads
  std::size_t budget_bytes_;
  std::chrono::microseconds lookup_time_;
  int workers_ = 0;
  std::uint64_t frame_ = 0;  // polls so far
  std::uint64_t generation_ = 0;  // documents so far
  bool collect_ = false;          // a document changed: drop unused files at the next poll
  bool layout_changed_ = false;
  std::size_t resident_bytes_ = 0;
  std::uint64_t next_file_id_ = 1;
  std::vector<File*> by_key_;  // this document's files by key; &waiting_: still to be found
  std::deque<std::pair<std::size_t, std::string>> deferred_;  // keys and destinations to find, in the order asked for
  std::chrono::steady_clock::duration lookup_spent_{};  // finding files in this frame
  File waiting_;  // what the layout sees of a destination still to be found: loading
  std::map<std::string, std::uint64_t> ids_by_identity_;
  std::unordered_map<std::uint64_t, File> files_;
  ImGuiID frame_end_hook_ = 0;  // lists the frame's new jobs for the loading threads
  std::vector<std::shared_ptr<Job>> unlisted_;  // made since the last frame ended
  std::vector<std::uint64_t> uploading_;   // files whose texture still holds its pixels
  std::vector<ImTextureData*> retiring_;   // released since the last poll, handed back at its end
};

}  // namespace markdown
