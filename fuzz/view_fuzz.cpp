// libFuzzer target: any bytes through the whole Markdown view, as a README
// would go: parsed, laid out at a narrow and a wide width, and drawn in
// real frames of a headless GUI context. Build with -DORVALEN_FUZZ=ON and
// clang; run: build-fuzz/fuzz/view_fuzz -max_len=4096 corpus/
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "markdown/view.h"
#include "support/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Headless* headless = new Headless(ImVec2(300.0f, 200.0f));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  markdown::ViewCache cache;
  for (const ImVec2 display : {ImVec2(300.0f, 200.0f), ImVec2(1200.0f, 900.0f)}) {
    headless->resize(display);
    headless->frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(display);
      ImGui::Begin("fuzz");
      markdown::View{}.show(headless->gui(), cache, text, 1);
      ImGui::End();
    });
  }
  return 0;
}
