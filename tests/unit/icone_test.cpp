/*
 * Decodes the icon built into the program and spot-checks a few pixels of the result, then checks
 * that undecodable or empty input gives a null pointer.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "app/icone.h"

namespace {

TEST(CarregarIcone, DecodesTheEmbeddedImageTo1024SquareRgba) {
  const auto icone = carregar_icone();
  ASSERT_NE(icone, nullptr);
  EXPECT_EQ(icone->width, 1024u);
  EXPECT_EQ(icone->height, 1024u);
  ASSERT_EQ(icone->rgba.size(), 1024u * 1024u * 4u);
  // Rows are stored top down with four bytes a pixel, so (512, 5) starts at byte 22528; index 2 is
  // blue and 3 is alpha.
  auto pixel = [&](std::size_t x, std::size_t y) { return &icone->rgba[(y * 1024 + x) * 4]; };
  EXPECT_EQ(pixel(0, 0)[3], 0);          // corners cut away
  EXPECT_EQ(pixel(512, 5)[2], 245);      // light blue at the top
  EXPECT_EQ(pixel(512, 760)[3], 235);    // the translucent upper bar
  EXPECT_EQ(pixel(512, 840)[3], 150);    // the fainter lower bar
}

TEST(CarregarIcone, GivesNothingForBytesThatAreNoImage) {
  // Starts with a full PNG signature, so recognising the signature alone is not enough to accept
  // it.
  constexpr std::string_view lixo = "\x89PNG\r\n\x1A\n but nothing else";
  EXPECT_EQ(carregar_icone({reinterpret_cast<const unsigned char*>(lixo.data()), lixo.size()}), nullptr);
  EXPECT_EQ(carregar_icone({}), nullptr);
}

}  // namespace
