// The frame last put on the screen, kept to tell whether a new one would
// show anything else. Drawing a frame in software (llvmpipe, a virtual
// display) costs both cores for milliseconds, and the loop keeps building
// frames for a while after any input or event even when nothing moved;
// those that would draw the same pixels are not drawn at all.
#pragma once

#include <cstddef>
#include <vector>

struct ImDrawData;

namespace shell {

class PresentedFrame {
 public:
  // True when `data` would draw other pixels than the frame last given
  // here that was new, or any texture has an upload or a release pending;
  // `data` is then kept as the frame on the screen. True for the first.
  bool changed(const ImDrawData& data);
  // The screen lost its pixels (an expose, a new size): the next frame is
  // drawn whatever it holds.
  void forget() { known_ = false; }

 private:
  std::vector<std::byte> shown_;
  std::vector<std::byte> next_;
  bool known_ = false;
};

}  // namespace shell
