// libFuzzer target: any bytes through the whole Markdown view, as a README
// would go: parsed, laid out at a narrow and a wide width, drawn in real
// frames of a headless GUI context, selected, copied and searched. Its parse
// is also done in slices, cut at every place a long text may be cut, and
// must come out the same (footnotes aside: one defined in another slice
// than its reference is knowingly lost). Build
// with -DORVALEN_FUZZ=ON and clang; run:
// build-fuzz/fuzz/view_fuzz -max_len=4096 corpus/
#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "markdown/model/plain_text.h"
#include "markdown/parse/parse.h"
#include "markdown/view/text_hit.h"
#include "markdown/view/view.h"
#include "md2html/html.h"
#include "support/headless.h"

namespace {

// Selecting between two points the input picks, as a drag would, and
// copying that and the whole document; every rectangle of the selection.
// Gives the selection's copy.
std::string select_and_copy(markdown::View& view, std::string_view text, ImVec2 display) {
  const markdown::LaidDocument laid = view.laid_document();
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u; };
  const auto point = [&](std::size_t i) {
    return ImVec2(display.x * static_cast<float>(byte(i)) / 255.0f,
                  display.y * static_cast<float>(byte(i + 1)) / 64.0f);
  };
  const markdown::Hit a = markdown::position_at(laid, point(0));
  const markdown::Hit b = markdown::position_at(laid, point(2));
  const markdown::Document& doc = view.document();
  (void)markdown::copy_text(doc, markdown::Span{0, static_cast<markdown::Index>(doc.text.size())});
  if (a.position == markdown::no_index || b.position == markdown::no_index) return {};
  const markdown::Span range{std::min(a.position, b.position), std::max(a.position, b.position)};
  (void)markdown::y_of(laid, range.begin);
  markdown::range_rects(laid, range, 0.0f, FLT_MAX, [](ImVec2, ImVec2) {});
  return markdown::copy_text(doc, range);
}

// Slicing must not change the document: the same HTML either way.
void parse_in_slices(std::string_view text) {
  if (text.find("[^") != std::string_view::npos) return;
  markdown::ParseLimits every_cut;
  every_cut.whole_text_bytes = 0;
  every_cut.slice_bytes = 1;
  every_cut.cut_anywhere = false;
  if (markdown::to_html(markdown::parse(text)) != markdown::to_html(markdown::parse(text, every_cut))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Headless* headless = new Headless(ImVec2(300.0f, 200.0f));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  parse_in_slices(text);
  markdown::View view;
  const auto frame = [&](ImVec2 display) {
    headless->frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(display);
      ImGui::Begin("fuzz");
      view.show(headless->gui(), text, 1);
      ImGui::End();
    });
  };
  std::string selected;
  for (const ImVec2 display : {ImVec2(300.0f, 200.0f), ImVec2(1200.0f, 900.0f)}) {
    headless->resize(display);
    frame(display);
    selected = select_and_copy(view, text, display);
  }
  // Find, for the selection's first line as Ctrl+F takes it, in either case
  // mode: matched, highlighted and stepped through over a few frames.
  const ImVec2 display(1200.0f, 900.0f);
  view.find(selected.substr(0, selected.find('\n')), size > 1 && (data[1] & 1) != 0);
  for (int i = 0; i < 3; ++i) frame(display);
  view.find_step(+1);
  frame(display);
  view.find_step(-1);
  frame(display);
  view.end_find();
  // Image reads finish inside the input that asked for them: a loading
  // thread still at work when the next input starts would blur what each
  // input allocates, and LeakSanitizer's check between inputs could catch
  // its result held only by a thread caught mid-job.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (view.images_loading() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frame(display);
  }
  return 0;
}
