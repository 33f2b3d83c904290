#include "markdown/images.h"

#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "markdown/image_textures.h"
#include "ui/context.h"

namespace markdown {
namespace {

class CurrentImGui {
 public:
  explicit CurrentImGui(ImGuiContext* imgui) : saved_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(imgui); }
  ~CurrentImGui() { ImGui::SetCurrentContext(saved_); }
  CurrentImGui(const CurrentImGui&) = delete;
  CurrentImGui& operator=(const CurrentImGui&) = delete;

 private:
  ImGuiContext* saved_;
};

// The same file under any spelling of its path; a file changed since is
// another image.
std::string identity_of(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

ImageFileResult failure(std::string error) {
  ImageFileResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

ResolvedImage resolve_image_destination(std::string_view destination) {
  const std::size_t separator = destination.find("://");
  if (separator == std::string_view::npos) return ResolvedImage{std::string(destination), {}};
  const std::string_view scheme = destination.substr(0, separator);
  std::string lower(scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "file") return ResolvedImage{std::string(destination.substr(separator + 3)), {}};
  return ResolvedImage{{}, "esquema de URI não suportado: " + std::string(scheme) + " (só se mostram ficheiros locais)"};
}

// ---------------------------------------------------------------------------
// The loading threads
// ---------------------------------------------------------------------------

struct ImageLoader::Job {
  std::uint64_t file = 0;
  std::string path;
  bool decode = false;  // else only the size is read
  std::uint32_t max_width_px = 0;
  std::uint64_t drawn = 0;  // the last poll count it was drawn at, for the order of jobs on screen
  bool on_screen = false;   // listed in Shared::on_screen
  bool taken = false;       // by a thread, or dropped with its file
};

struct ImageLoader::Shared {
  struct Done {
    std::uint64_t file;
    ImageFileResult result;
  };

  Shared(FileReader reader, const ui::Context* context) : read_file(std::move(reader)), gui(context) {}

  // One loading thread: jobs of images on screen first, the most recently
  // drawn of them first; then the others in the order they were asked for.
  void serve() {
    std::unique_lock lock(mutex);
    while (!stop) {
      const std::shared_ptr<Job> job = next_job();
      if (!job) {
        wake.wait(lock);
        continue;
      }
      job->taken = true;
      const Job work = *job;
      lock.unlock();
      ImageFileResult result = run(work);
      lock.lock();
      // The frame request is made under the lock so that the loader, and
      // with it the context, cannot go away in between.
      if (!gui) return;
      done.push_back(Done{work.file, std::move(result)});
      gui->request_frame();
    }
  }

  std::shared_ptr<Job> next_job() {
    std::erase_if(on_screen, [](const std::shared_ptr<Job>& job) { return job->taken; });
    if (!on_screen.empty()) {
      const auto newest = std::max_element(on_screen.begin(), on_screen.end(),
                                           [](const auto& a, const auto& b) { return a->drawn < b->drawn; });
      std::shared_ptr<Job> job = *newest;
      on_screen.erase(newest);
      return job;
    }
    while (!off_screen.empty()) {
      std::shared_ptr<Job> job = std::move(off_screen.front());
      off_screen.pop_front();
      if (!job->taken) return job;
    }
    return nullptr;
  }

  ImageFileResult run(const Job& job) const {
    try {
      return image_from_file(read_file(job.path), job.decode, job.max_width_px, &stop);
    } catch (const std::exception& e) {
      // Escaping a thread would end the program; a bad image must not.
      return failure(e.what());
    }
  }

  const FileReader read_file;
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> stop{false};  // set with the mutex held; read without it to end a decode early
  // Cleared when the loader goes: a late thread then drops its result, and
  // never reaches the GUI context, which may be gone as well.
  const ui::Context* gui;
  std::vector<std::shared_ptr<Job>> on_screen;
  std::deque<std::shared_ptr<Job>> off_screen;
  std::vector<Done> done;
};

// ---------------------------------------------------------------------------
// The loader, on the GUI thread
// ---------------------------------------------------------------------------

ImageLoader::ImageLoader(const ui::Context& gui, FileReader read_file, std::size_t budget_bytes)
    : gui_(gui), budget_bytes_(budget_bytes) {
  if (!read_file) read_file = [](const std::string& path) { return ui::read_file_capped(path, max_image_file_bytes); };
  shared_ = std::make_shared<Shared>(std::move(read_file), &gui);
}

ImageLoader::~ImageLoader() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->gui = nullptr;
    shared_->stop = true;
    shared_->on_screen.clear();
    shared_->off_screen.clear();
  }
  shared_->wake.notify_all();
  for (auto& [id, file] : files_)
    if (file.texture) retiring_.push_back(file.texture);
  retire_textures(gui_.imgui(), std::move(retiring_));
}

const ImageEntry& ImageLoader::get(std::string_view destination) { return file_of(destination).image; }

const ImageEntry& ImageLoader::draw(std::string_view destination, float width_px) {
  File& file = file_of(destination);
  file.last_drawn = frame_;
  const auto wanted = static_cast<std::uint32_t>(std::clamp(std::ceil(width_px), 1.0f, static_cast<float>(ui::max_png_side_px)));
  switch (file.image.status) {
    case ImageStatus::loading:
      // Its box is a placeholder until the size is known: the width to
      // decode at comes with the next layout.
      queue(file, false, 0, true);
      break;
    case ImageStatus::unloaded:
      queue(file, true, wanted, true);
      break;
    case ImageStatus::ready:
      if (file.decoded_width_px < wanted && static_cast<float>(file.decoded_width_px) < file.image.size_px.x)
        queue(file, true, wanted, true);
      break;
    case ImageStatus::failed:
      break;
  }
  return file.image;
}

ImageLoader::File& ImageLoader::file_of(std::string_view destination) {
  const auto known = destinations_.find(destination);
  File& file = known != destinations_.end() ? files_.at(known->second) : add_file(destination);
  file.generation = generation_;
  return file;
}

ImageLoader::File& ImageLoader::add_file(std::string_view destination) {
  ResolvedImage resolved = resolve_image_destination(destination);
  std::string identity;
  if (!resolved.error.empty()) {
    identity = "uri " + std::string(destination);
  } else {
    // A path that cannot be looked at now is its own entry; reading it
    // will say why it fails.
    struct stat info {};
    identity = ::stat(resolved.path.c_str(), &info) == 0 ? identity_of(info) : "path " + resolved.path;
  }
  const auto [known, added] = ids_by_identity_.try_emplace(identity, next_file_id_);
  destinations_.emplace(destination, known->second);
  File& file = files_[known->second];
  if (!added) return file;
  file.id = next_file_id_++;
  file.identity = std::move(identity);
  file.image.path = std::move(resolved.path);
  if (!resolved.error.empty()) {
    file.image.status = ImageStatus::failed;
    file.image.error = std::move(resolved.error);
  } else {
    queue(file, false, 0, false);
  }
  return file;
}

void ImageLoader::queue(File& file, bool decode, std::uint32_t max_width_px, bool on_screen) {
  bool listed = false;  // put on a list the loading threads take from
  {
    std::lock_guard lock(shared_->mutex);
    Job* job = file.job.get();
    // A job that runs already is not changed; its result comes first.
    if (job && job->taken) return;
    if (!job) {
      file.job = std::make_shared<Job>();
      job = file.job.get();
      job->file = file.id;
      job->path = file.image.path;
      if (!on_screen) shared_->off_screen.push_back(file.job);
      listed = !on_screen;
    }
    if (decode) {
      job->decode = true;
      job->max_width_px = std::max(job->max_width_px, max_width_px);
    }
    if (on_screen) {
      job->drawn = frame_;
      if (!job->on_screen) shared_->on_screen.push_back(file.job);
      listed = !job->on_screen;
      job->on_screen = true;
    }
  }
  // A job already listed wakes nobody: a layout that asks again for each
  // of 20,000 images would otherwise make as many calls into the kernel.
  if (!listed) return;
  shared_->wake.notify_one();
  start_workers();
  if (workers_ == 0) {
    file.job->taken = true;
    file.job.reset();
    file.image.status = ImageStatus::failed;
    file.image.error = "não foi possível começar a leitura (no thread could be started)";
  }
}

void ImageLoader::start_workers() {
  for (; workers_ < image_worker_count; ++workers_) {
    try {
      std::thread([shared = shared_] { shared->serve(); }).detach();
    } catch (const std::system_error&) {
      return;
    }
  }
}

void ImageLoader::poll() {
  ++frame_;
  const CurrentImGui current(gui_.imgui());
  apply_finished();
  free_uploaded_pixels();
  if (collect_) drop_unused_files();
  evict_past_budget();
  retire_textures(gui_.imgui(), std::move(retiring_));
  retiring_.clear();
}

void ImageLoader::apply_finished() {
  std::vector<Shared::Done> done;
  {
    std::lock_guard lock(shared_->mutex);
    done.swap(shared_->done);
  }
  for (Shared::Done& finished : done) {
    const auto found = files_.find(finished.file);
    if (found == files_.end()) continue;  // dropped with its document
    File& file = found->second;
    ImageFileResult& result = finished.result;
    file.job.reset();
    if (file.image.status == ImageStatus::loading) layout_changed_ = true;
    if (!result.error.empty()) {
      layout_changed_ = layout_changed_ || file.image.status != ImageStatus::failed;
      release_texture(file);
      file.image.status = ImageStatus::failed;
      file.image.error = std::move(result.error);
      continue;
    }
    const ImVec2 size(static_cast<float>(result.width_px), static_cast<float>(result.height_px));
    // A file changed since it was measured (read again after an eviction).
    if (size.x != file.image.size_px.x || size.y != file.image.size_px.y) layout_changed_ = true;
    file.image.size_px = size;
    if (!result.image) {
      if (file.image.status == ImageStatus::loading) file.image.status = ImageStatus::unloaded;
      continue;
    }
    release_texture(file);  // the smaller decode it replaces
    ImTextureData* texture = make_texture(*result.image);
    file.texture = texture;
    file.image.texture = texture->GetTexRef();
    file.image.status = ImageStatus::ready;
    file.decoded_width_px = result.image->width;
    resident_bytes_ += result.image->pixels.size();
    uploading_.push_back(file.id);
  }
}

// Once the renderer has made its texture, an image's pixels live on the GPU
// only.
void ImageLoader::free_uploaded_pixels() {
  std::erase_if(uploading_, [this](std::uint64_t id) {
    const auto found = files_.find(id);
    ImTextureData* texture = found == files_.end() ? nullptr : found->second.texture;
    if (!texture || texture->Pixels == nullptr) return true;
    if (texture->Status != ImTextureStatus_OK) return false;
    texture->DestroyPixels();
    return true;
  });
}

void ImageLoader::evict_past_budget() {
  while (resident_bytes_ > budget_bytes_) {
    File* oldest = nullptr;
    for (auto& [id, file] : files_) {
      // Drawn in the last frame: on screen, and kept.
      if (!file.texture || file.last_drawn + 1 >= frame_) continue;
      if (!oldest || file.last_drawn < oldest->last_drawn) oldest = &file;
    }
    if (!oldest) return;
    release_texture(*oldest);
  }
}

void ImageLoader::drop_unused_files() {
  collect_ = false;
  std::lock_guard lock(shared_->mutex);
  for (auto it = files_.begin(); it != files_.end();) {
    File& file = it->second;
    if (file.generation == generation_) {
      ++it;
      continue;
    }
    if (file.job) file.job->taken = true;
    release_texture(file);
    ids_by_identity_.erase(file.identity);
    it = files_.erase(it);
  }
}

void ImageLoader::release_texture(File& file) {
  if (!file.texture) return;
  resident_bytes_ -= static_cast<std::size_t>(file.texture->Width) * file.texture->Height * 4;
  retiring_.push_back(file.texture);
  file.texture = nullptr;
  file.image.texture = ImTextureRef();
  file.decoded_width_px = 0;
  if (file.image.status == ImageStatus::ready) file.image.status = ImageStatus::unloaded;
}

bool ImageLoader::take_layout_change() { return std::exchange(layout_changed_, false); }

void ImageLoader::new_document() {
  destinations_.clear();
  ++generation_;
  collect_ = true;
}

bool ImageLoader::loading() const {
  return std::any_of(files_.begin(), files_.end(), [](const auto& item) {
    return item.second.image.status == ImageStatus::loading || item.second.job != nullptr;
  });
}

}  // namespace markdown
