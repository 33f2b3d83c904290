#include "ui/fonts/font_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <imgui_freetype.h>
#include <imgui_internal.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace ui {
namespace {

// What a mapped source holds as its font data: where the mapping is. Dear
// ImGui copies a source's data whoever owns it, so the bytes themselves are
// only handed to FreeType, which keeps pointing into the mapping.
struct MappedBytes {
  const void* data;
  std::size_t size;
};

bool mapped_src_init(ImFontAtlas* atlas, ImFontConfig* src) {
  MappedBytes bytes{};
  std::memcpy(&bytes, src->FontData, sizeof bytes);
  void* const own_data = src->FontData;
  const int own_size = src->FontDataSize;
  src->FontData = const_cast<void*>(bytes.data);
  src->FontDataSize = static_cast<int>(bytes.size);
  const bool ok = ImGuiFreeType::GetFontLoader()->FontSrcInit(atlas, src);
  src->FontData = own_data;
  src->FontDataSize = own_size;
  return ok;
}

// FreeType's own loader in all but where the face's bytes come from; the
// atlas-wide part stays FreeType's, which the atlas already runs.
const ImFontLoader* mapped_file_loader() {
  static const ImFontLoader loader = [] {
    ImFontLoader l = *ImGuiFreeType::GetFontLoader();
    l.Name = "FreeType, mapped file";
    l.LoaderInit = nullptr;
    l.LoaderShutdown = nullptr;
    l.FontSrcInit = mapped_src_init;
    return l;
  }();
  return &loader;
}

const char* file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

FontFiles::~FontFiles() {
  for (auto& [path, mapping] : mappings_)
    if (mapping.data) munmap(mapping.data, mapping.size);
}

// A file that cannot be mapped is remembered as such, so it is not tried
// again for every face.
const FontFiles::Mapping* FontFiles::map(const std::string& path) {
  const auto [it, added] = mappings_.try_emplace(path);
  Mapping& mapping = it->second;
  if (added) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX) {
      // Private and read-only: the pages are the page cache's, shared with
      // every other program that draws with the same font.
      void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) mapping = {data, static_cast<std::size_t>(st.st_size)};
    }
    if (fd >= 0) close(fd);
  }
  return mapping.data ? &mapping : nullptr;
}

ImFont* FontFiles::add(ImFontAtlas& atlas, const std::string& path, float size_px, ImFontConfig config) {
  const Mapping* mapping = map(path);
  if (!mapping) return nullptr;
  const MappedBytes bytes{mapping->data, mapping->size};
  config.FontData = IM_ALLOC(sizeof bytes);
  std::memcpy(config.FontData, &bytes, sizeof bytes);
  config.FontDataSize = static_cast<int>(sizeof bytes);
  config.FontDataOwnedByAtlas = true;
  config.FontLoader = mapped_file_loader();
  if (size_px > 0.0f) config.SizePixels = size_px;
  if (config.Name[0] == '\0') std::snprintf(config.Name, sizeof config.Name, "%s", file_name(path));
  return atlas.AddFont(&config);
}

}  // namespace ui
