// PNG files of one colour that the end-to-end tests write themselves, of
// any size up to the decoder's limit: rows are compressed as they are made,
// so a 16000 × 16000 image never sits in the test's memory.
#pragma once

#include <string>

#include "x11_harness.h"

namespace e2e {

// 8-bit RGB, every row unfiltered.
std::string solid_png(Size size, Rgb colour);

}  // namespace e2e
