// PNG files the tests make themselves, so no binary fixture is committed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The PNG encoding of straight-alpha RGBA pixels, rows from the top; Adam7
// interlaced when asked.
std::string encode_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& rgba,
                       bool interlaced = false);
