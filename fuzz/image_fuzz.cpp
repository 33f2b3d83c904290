// libFuzzer target: any bytes as an image file of the document, through
// what a loading thread does (measured, decoded whole and decoded reduced
// under the decoder's limits) and then made into a texture and handed back
// as the GUI thread does. Build with -DORVALEN_FUZZ=ON and clang; run:
// build-fuzz/fuzz/image_fuzz -max_len=65536 fuzz/corpus/image/
#include <cstddef>
#include <cstdint>

#include "markdown/images/image_file.h"
#include "markdown/images/textures.h"
#include "support/headless.h"

namespace {

// Widths an image is drawn at: never reduced, and reduced by large factors.
constexpr std::uint32_t drawn_widths_px[] = {0, 7, 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Headless* headless = new Headless(ImVec2(300.0f, 200.0f));
  io::FileBytes file;
  file.bytes.assign(reinterpret_cast<const char*>(data), size);
  const markdown::ImageFileResult measured = markdown::image_from_file(file, false);
  std::vector<ImTextureData*> textures;
  headless->frame([&] {
    for (const std::uint32_t width : drawn_widths_px) {
      const markdown::ImageFileResult decoded = markdown::image_from_file(file, true, width);
      if (!decoded.image) continue;
      // A file the header accepts may still fail to decode, never the reverse.
      if (!measured.error.empty()) __builtin_trap();
      if (decoded.width_px != measured.width_px || decoded.height_px != measured.height_px) __builtin_trap();
      textures.push_back(markdown::make_texture(*decoded.image));
    }
  });
  markdown::retire_textures(headless->gui().imgui(), std::move(textures));
  // The renderer destroys them, then the next frame frees them.
  headless->frame([] {});
  headless->frame([] {});
  return 0;
}
