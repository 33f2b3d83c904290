// The image loader. Sections:
//   [SECTION] Files: the same file under any spelling of its path
//   [SECTION] The loading threads
//   [SECTION] The loader, on the GUI thread
#include "markdown/images/loader.h"

#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "markdown/images/textures.h"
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

// [SECTION] Files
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
// [SECTION] The loading threads
// ---------------------------------------------------------------------------

struct ImageLoader::Job {
  std::uint64_t file = 0;
  std::string path;
  bool decode = false;  // else only the size is read
  std::uint32_t max_width_px = 0;
  std::uint64_t drawn = 0;  // the last poll count it was drawn at, for the order of jobs on screen
  bool on_screen = false;   // on screen: listed, or to be listed, in Shared::on_screen
  bool listed = false;      // handed to the threads; from then on changed under the lock only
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
// [SECTION] The loader, on the GUI thread
// ---------------------------------------------------------------------------

ImageLoader::ImageLoader(const ui::Context& gui, FileReader read_file, std::size_t budget_bytes,
                         std::chrono::microseconds lookup_time)
    : gui_(gui), budget_bytes_(budget_bytes), lookup_time_(lookup_time) {
  if (!read_file) read_file = [](const std::string& path) { return io::read_file_capped(path, max_image_file_bytes); };
  shared_ = std::make_shared<Shared>(std::move(read_file), &gui);
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePost;
  hook.Callback = [](ImGuiContext*, ImGuiContextHook* self) { static_cast<ImageLoader*>(self->UserData)->list_new_jobs(); };
  hook.UserData = this;
  frame_end_hook_ = ImGui::AddContextHook(gui.imgui(), &hook);
}

ImageLoader::~ImageLoader() {
  ImGui::RemoveContextHook(gui_.imgui(), frame_end_hook_);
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

const ImageEntry& ImageLoader::get(std::size_t key, std::string_view destination) {
  if (const File* file = asked(key)) return file->image;
  return file_for(key, destination, false).image;
}

const ImageEntry& ImageLoader::draw(std::size_t key, std::string_view destination, float width_px) {
  File* asked_for = asked(key);
  if (!asked_for || asked_for == &waiting_) asked_for = &file_for(key, destination, true);
  if (asked_for == &waiting_) return waiting_.image;
  File& file = *asked_for;
  file.last_drawn = frame_;
  const auto wanted = static_cast<std::uint32_t>(std::clamp(std::ceil(width_px), 1.0f, static_cast<float>(io::max_png_side_px)));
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

ImageLoader::File* ImageLoader::asked(std::size_t key) const { return key < by_key_.size() ? by_key_[key] : nullptr; }

ImageLoader::File*& ImageLoader::slot(std::size_t key) {
  if (key >= by_key_.size()) by_key_.resize(key + 1, nullptr);
  return by_key_[key];
}

// Finding a file costs a call into the kernel: a paragraph of thousands of
// images has most of them found over the next frames, those drawn first.
ImageLoader::File& ImageLoader::file_for(std::size_t key, std::string_view destination, bool drawn) {
  if (lookup_spent_ < lookup_time_) return find(key, destination);
  File*& file = slot(key);
  if (drawn)
    deferred_.emplace_front(key, destination);
  else if (file != &waiting_)
    deferred_.emplace_back(key, destination);
  file = &waiting_;
  return waiting_;
}

ImageLoader::File& ImageLoader::find(std::size_t key, std::string_view destination) {
  const auto start = std::chrono::steady_clock::now();
  File& file = add_file(destination);
  lookup_spent_ += std::chrono::steady_clock::now() - start;
  file.generation = generation_;
  slot(key) = &file;
  return file;
}

void ImageLoader::find_deferred() {
  // At least one a frame, however little time the frame has.
  bool found = false;
  while (!deferred_.empty() && (!found || lookup_spent_ < lookup_time_)) {
    const auto& [key, destination] = deferred_.front();
    if (asked(key) == &waiting_) {
      find(key, destination);
      found = true;
    }
    deferred_.pop_front();
  }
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
  if (!file.job) {
    file.job = std::make_shared<Job>();
    file.job->file = file.id;
    file.job->path = file.image.path;
    unlisted_.push_back(file.job);
  }
  Job& job = *file.job;
  // A job not listed yet is the GUI thread's alone.
  std::unique_lock lock(shared_->mutex, std::defer_lock);
  if (job.listed) lock.lock();
  // A job that runs already is not changed; its result comes first.
  if (job.taken) return;
  if (decode) {
    job.decode = true;
    job.max_width_px = std::max(job.max_width_px, max_width_px);
  }
  if (on_screen) {
    job.drawn = frame_;
    if (job.listed && !job.on_screen) shared_->on_screen.push_back(file.job);
    job.on_screen = true;
  }
}

// The jobs of a frame go to the loading threads when it ends, under one
// lock and one wake: a paragraph of 20,000 images made as many calls into
// the kernel, and the threads' contention for the lock, in the middle of
// its layout.
void ImageLoader::list_new_jobs() {
  // Nothing else may be coming to make the frame that finds them.
  if (!deferred_.empty()) gui_.request_frame();
  if (unlisted_.empty()) return;
  {
    std::lock_guard lock(shared_->mutex);
    for (const std::shared_ptr<Job>& job : unlisted_) {
      if (job->taken) continue;  // dropped with its file
      job->listed = true;
      if (job->on_screen)
        shared_->on_screen.push_back(job);
      else
        shared_->off_screen.push_back(job);
    }
  }
  shared_->wake.notify_all();
  start_workers();
  if (workers_ == 0) {
    std::lock_guard lock(shared_->mutex);
    for (const std::shared_ptr<Job>& job : unlisted_) {
      const auto found = files_.find(job->file);
      if (job->taken || found == files_.end()) continue;
      job->taken = true;
      File& file = found->second;
      file.job.reset();
      file.image.status = ImageStatus::failed;
      file.image.error = "não foi possível começar a leitura (no thread could be started)";
      layout_changed_ = true;
    }
  }
  unlisted_.clear();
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
  // A frame built again keeps what its first pass laid out with.
  if (gui_.rebuilding()) return;
  ++frame_;
  lookup_spent_ = {};
  const CurrentImGui current(gui_.imgui());
  apply_finished();
  free_uploaded_pixels();
  find_deferred();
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
  by_key_.clear();
  deferred_.clear();
  ++generation_;
  collect_ = true;
}

bool ImageLoader::loading() const {
  return !deferred_.empty() || std::any_of(files_.begin(), files_.end(), [](const auto& item) {
    return item.second.image.status == ImageStatus::loading || item.second.job != nullptr;
  });
}

}  // namespace markdown
