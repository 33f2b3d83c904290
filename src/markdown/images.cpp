#include "markdown/images.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "ui/context.h"
#include "ui/png.h"

namespace markdown {
namespace {

constexpr std::array<unsigned char, 8> png_signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Debug tools (and the test harness, which uses it as the texture id) tell
// textures apart by UniqueID; the font atlas numbers its own from 1.
constexpr int first_texture_unique_id = 1 << 20;
std::atomic<int> next_texture_unique_id{first_texture_unique_id};

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Why a file could not be had, for the image's hover text.
std::string describe(const ui::FileBytes& file) {
  switch (file.error) {
    case ui::FileError::none:
      return {};
    case ui::FileError::system:
      if (file.system_error == EISDIR) return "a folder, not a file";
      return "cannot read the file: " + errno_text(file.system_error);
    case ui::FileError::not_regular:
      return std::string("not a regular file (") + file.kind + ")";
    case ui::FileError::too_large:
      return "file larger than " + ui::describe_byte_count(max_image_file_bytes);
    case ui::FileError::out_of_memory:
      return "out of memory";
  }
  return {};
}

bool has_png_signature(std::span<const unsigned char> bytes) {
  return bytes.size() >= png_signature.size() && std::equal(png_signature.begin(), png_signature.end(), bytes.begin());
}

// Runs on a loading thread.
ui::PngResult load_png(const ImageLoader::FileReader& read_file, const std::string& path) {
  try {
    const ui::FileBytes file = read_file(path);
    if (!file.ok()) return ui::PngResult{std::nullopt, describe(file)};
    // The decoder's own word for a foreign format ("invalid signature")
    // would not tell the reader that only PNG is supported.
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                               file.bytes.size());
    if (!has_png_signature(bytes)) return ui::PngResult{std::nullopt, "not a PNG image (only PNG is supported)"};
    ui::PngResult png = ui::decode_png(bytes);
    if (!png.image) png.error = "damaged PNG: " + png.error;
    return png;
  } catch (const std::exception& e) {
    // Escaping a thread would end the program; a bad image must not.
    return ui::PngResult{std::nullopt, e.what()};
  }
}

ImTextureData* make_texture(const ui::RgbaImage& image) {
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  auto* texture = IM_NEW(ImTextureData)();
  texture->Create(ImTextureFormat_RGBA32, width, height);
  std::memcpy(texture->GetPixels(), image.pixels.data(), image.pixels.size());
  texture->UsedRect = ImTextureRect{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
  texture->UseColors = true;
  texture->UniqueID = next_texture_unique_id++;
  // Listed in the context's textures from the next end of frame on, so the
  // renderer creates it before drawing anything that uses it.
  ImGui::RegisterUserTexture(texture);
  return texture;
}

void free_texture(ImTextureData* texture) {
  ImGui::UnregisterUserTexture(texture);
  IM_DELETE(texture);
}

// Textures outliving their loader. The frame in progress may still draw
// them and the renderer may hold them, so they go the way the font atlas
// retires its own: destruction is requested at the next frame, and the
// memory is freed once the renderer reports them destroyed, or when the
// context shuts down (after the renderer's shutdown has destroyed them).
struct Retired {
  std::vector<ImTextureData*> textures;
  ImGuiID frame_hook = 0;
  ImGuiID shutdown_hook = 0;
};

void on_new_frame(ImGuiContext* imgui, ImGuiContextHook* hook) {
  auto* retired = static_cast<Retired*>(hook->UserData);
  std::erase_if(retired->textures, [](ImTextureData* texture) {
    if (texture->Status == ImTextureStatus_Destroyed) {
      free_texture(texture);
      return true;
    }
    texture->SetStatus(ImTextureStatus_WantDestroy);
    // The OpenGL backend destroys only textures unused for a frame or more,
    // and for user textures nobody else counts.
    ++texture->UnusedFrames;
    return false;
  });
  if (retired->textures.empty()) {
    ImGui::RemoveContextHook(imgui, retired->frame_hook);
    ImGui::RemoveContextHook(imgui, retired->shutdown_hook);
    IM_DELETE(retired);
  }
}

void on_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
  auto* retired = static_cast<Retired*>(hook->UserData);
  for (ImTextureData* texture : retired->textures) free_texture(texture);
  IM_DELETE(retired);
}

void retire(ImGuiContext* imgui, std::vector<ImTextureData*> textures) {
  if (textures.empty()) return;
  // Through Dear ImGui's allocator, like the textures: it is theirs now.
  auto* retired = IM_NEW(Retired)();
  retired->textures = std::move(textures);
  ImGuiContextHook hook;
  hook.UserData = retired;
  hook.Type = ImGuiContextHookType_NewFramePre;
  hook.Callback = on_new_frame;
  retired->frame_hook = ImGui::AddContextHook(imgui, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = on_shutdown;
  retired->shutdown_hook = ImGui::AddContextHook(imgui, &hook);
}

class CurrentImGui {
 public:
  explicit CurrentImGui(ImGuiContext* imgui) : saved_(ImGui::GetCurrentContext()) { ImGui::SetCurrentContext(imgui); }
  ~CurrentImGui() { ImGui::SetCurrentContext(saved_); }
  CurrentImGui(const CurrentImGui&) = delete;
  CurrentImGui& operator=(const CurrentImGui&) = delete;

 private:
  ImGuiContext* saved_;
};

}  // namespace

ResolvedImage resolve_image_destination(std::string_view destination) {
  const std::size_t separator = destination.find("://");
  if (separator == std::string_view::npos) return ResolvedImage{std::string(destination), {}};
  const std::string_view scheme = destination.substr(0, separator);
  std::string lower(scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "file") return ResolvedImage{std::string(destination.substr(separator + 3)), {}};
  return ResolvedImage{{}, "unsupported URI scheme \"" + std::string(scheme) + "\": only local files are shown"};
}

struct ImageLoader::Shared {
  struct Done {
    std::string destination;
    ui::PngResult result;
  };
  std::mutex mutex;
  // Cleared when the loader goes: a late thread then drops its result, and
  // never reaches the GUI context, which may be gone as well.
  const ui::Context* gui;
  std::vector<Done> done;
};

ImageLoader::ImageLoader(const ui::Context& gui, FileReader read_file)
    : gui_(gui), read_file_(std::move(read_file)), shared_(std::make_shared<Shared>()) {
  shared_->gui = &gui;
  if (!read_file_) read_file_ = [](const std::string& path) { return ui::read_file_capped(path, max_image_file_bytes); };
}

ImageLoader::~ImageLoader() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->gui = nullptr;
  }
  retire(gui_.imgui(), std::move(textures_));
}

const ImageEntry& ImageLoader::get(std::string_view destination) {
  auto it = entries_.find(destination);
  if (it == entries_.end()) {
    it = entries_.emplace(std::string(destination), ImageEntry{}).first;
    start(it->first, it->second);
  } else if (it->second.status == ImageStatus::loading) {
    poll();
  }
  return it->second;
}

void ImageLoader::start(const std::string& destination, ImageEntry& entry) {
  ResolvedImage resolved = resolve_image_destination(destination);
  if (!resolved.error.empty()) {
    entry.status = ImageStatus::failed;
    entry.error = std::move(resolved.error);
    return;
  }
  entry.path = std::move(resolved.path);
  try {
    std::thread([shared = shared_, read_file = read_file_, destination, path = entry.path] {
      ui::PngResult result = load_png(read_file, path);
      // The frame request is made under the lock so that the loader, and
      // with it the context, cannot go away in between.
      std::lock_guard lock(shared->mutex);
      if (!shared->gui) return;
      shared->done.push_back(Shared::Done{destination, std::move(result)});
      shared->gui->request_frame();
    }).detach();
  } catch (const std::system_error& e) {
    entry.status = ImageStatus::failed;
    entry.error = std::string("cannot start loading: ") + e.what();
  }
}

void ImageLoader::poll() {
  std::vector<Shared::Done> done;
  {
    std::lock_guard lock(shared_->mutex);
    done.swap(shared_->done);
  }
  if (done.empty()) return;
  const CurrentImGui current(gui_.imgui());
  for (Shared::Done& finished : done) {
    ImageEntry& entry = entries_.find(finished.destination)->second;
    if (!finished.result.image) {
      entry.status = ImageStatus::failed;
      entry.error = std::move(finished.result.error);
      continue;
    }
    const ui::RgbaImage image = std::move(*finished.result.image);
    ImTextureData* texture = make_texture(image);
    textures_.push_back(texture);
    entry.texture = texture->GetTexRef();
    entry.size_px = ImVec2(static_cast<float>(image.width), static_cast<float>(image.height));
    entry.status = ImageStatus::ready;
  }
}

bool ImageLoader::loading() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const auto& item) { return item.second.status == ImageStatus::loading; });
}

}  // namespace markdown
