// Draws orvalen's window icon; rerun it only when the artwork changes, the PNG is committed.
// Build and run from the repository root:
//   g++ -std=c++20 -O2 tools/gerar_icone.cpp $(pkg-config --cflags --libs freetype2 fontconfig spng) -o /tmp/gerar_icone && /tmp/gerar_icone assets/icone.png
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 1024;
constexpr double kCornerRadius = 220.0;
constexpr double kTop[3] = {91, 156, 245};
constexpr double kBottom[3] = {37, 95, 214};
// Where the ink of "MD" must land, in pixel-edge coordinates.
constexpr double kInkLeft = 184, kInkRight = 855, kInkTop = 336, kInkBottom = 627;

struct Rgba { double r, g, b, a; };  // straight alpha, 0..255

[[noreturn]] void fail(const std::string& msg) {
  std::fprintf(stderr, "gerar_icone: %s\n", msg.c_str());
  std::exit(1);
}

// Inside test for a rectangle whose corners are rounded with radius r; a stadium
// is the case where r is half the height.
bool inside_rounded(double x, double y, double x0, double y0, double x1, double y1, double r) {
  double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

double coverage(int px, int py, double x0, double y0, double x1, double y1, double r) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      hits += inside_rounded(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4, x0, y0, x1, y1, r);
  return hits / 16.0;
}

std::string find_bold_sans() {
  FcInit();
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Bold"));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  FcChar8 *family = nullptr, *file = nullptr;
  // Fontconfig always answers with something; a silent fallback would change the artwork.
  if (!match || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
      std::string(reinterpret_cast<char*>(family)) != "DejaVu Sans" ||
      FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch)
    fail("DejaVu Sans Bold not found (install fonts-dejavu-core)");
  std::string path = reinterpret_cast<char*>(file);
  FcPatternDestroy(match);
  return path;
}

// Grey coverage of the ink of "MD", cropped to its bounding box.
struct Ink { int w = 0, h = 0; std::vector<double> cov; };

Ink render_md(FT_Face face, double pixel_size) {
  if (FT_Set_Char_Size(face, 0, std::lround(pixel_size * 64), 72, 72)) fail("cannot size font");
  struct Placed { int left, top, w, h; std::vector<std::uint8_t> px; };
  std::vector<Placed> glyphs;
  long pen = 0;  // 26.6
  FT_UInt prev = 0;
  for (char c : {'M', 'D'}) {
    FT_UInt gi = FT_Get_Char_Index(face, c);
    if (prev) {
      FT_Vector k;
      FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
      pen += k.x;
    }
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER)) fail("cannot render glyph");
    const FT_Bitmap& bm = face->glyph->bitmap;
    Placed p{int(pen >> 6) + face->glyph->bitmap_left, -face->glyph->bitmap_top,
             int(bm.width), int(bm.rows), {}};
    for (int y = 0; y < p.h; ++y)
      p.px.insert(p.px.end(), bm.buffer + y * bm.pitch, bm.buffer + y * bm.pitch + p.w);
    glyphs.push_back(std::move(p));
    pen += face->glyph->advance.x;
    prev = gi;
  }
  // Bitmaps carry empty margins, so measure the ink itself rather than the boxes.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -x0, y1 = -y0;
  for (const auto& g : glyphs)
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x)
        if (g.px[y * g.w + x]) {
          x0 = std::min(x0, g.left + x), x1 = std::max(x1, g.left + x + 1);
          y0 = std::min(y0, g.top + y), y1 = std::max(y1, g.top + y + 1);
        }
  Ink ink{x1 - x0, y1 - y0, std::vector<double>(std::size_t(x1 - x0) * (y1 - y0))};
  for (const auto& g : glyphs)
    for (int y = 0; y < g.h; ++y)
      for (int x = 0; x < g.w; ++x) {
        double& dst = ink.cov[std::size_t(g.top + y - y0) * ink.w + (g.left + x - x0)];
        dst = std::min(1.0, dst + g.px[y * g.w + x] / 255.0);
      }
  return ink;
}

double sample(const Ink& ink, double x, double y) {
  auto at = [&](int xi, int yi) {
    return xi < 0 || yi < 0 || xi >= ink.w || yi >= ink.h ? 0.0 : ink.cov[std::size_t(yi) * ink.w + xi];
  };
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  return (at(xi, yi) * (1 - fx) + at(xi + 1, yi) * fx) * (1 - fy) +
         (at(xi, yi + 1) * (1 - fx) + at(xi + 1, yi + 1) * fx) * fy;
}

// The bars replace the tile rather than sit on it, so the icon shows through
// to the desktop there; at partial coverage mix the two in premultiplied space.
void put_bar(std::vector<Rgba>& img, double x0, double y0, double x1, double y1, double alpha) {
  for (int y = int(y0); y < int(std::ceil(y1)); ++y)
    for (int x = int(x0); x < int(std::ceil(x1)); ++x) {
      double c = coverage(x, y, x0, y0, x1, y1, (y1 - y0) / 2);
      Rgba& p = img[std::size_t(y) * kSize + x];
      double a = c * alpha + (1 - c) * p.a;
      if (a <= 0) continue;
      auto mix = [&](double ch) { return (c * alpha * 255 + (1 - c) * p.a * ch) / a; };
      p = {mix(p.r), mix(p.g), mix(p.b), a};
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) fail("usage: gerar_icone <out.png>");

  std::vector<Rgba> img(std::size_t(kSize) * kSize);
  for (int y = 0; y < kSize; ++y) {
    double t = y / double(kSize - 1);
    for (int x = 0; x < kSize; ++x) {
      // Colour is kept under transparent pixels too, so scaling the icon
      // without premultiplying does not pull dark fringes into the corners.
      img[std::size_t(y) * kSize + x] = {
          std::round(kTop[0] + (kBottom[0] - kTop[0]) * t), std::round(kTop[1] + (kBottom[1] - kTop[1]) * t),
          std::round(kTop[2] + (kBottom[2] - kTop[2]) * t),
          255 * coverage(x, y, 0, 0, kSize, kSize, kCornerRadius)};
    }
  }

  FT_Library ft;
  FT_Face face;
  if (FT_Init_FreeType(&ft) || FT_New_Face(ft, find_bold_sans().c_str(), 0, &face)) fail("cannot load font");
  // Ink height is not exactly linear in the size, so size once to measure, once to fit;
  // the final resample only has to absorb a pixel or so vertically and the stretch horizontally.
  double want_h = kInkBottom - kInkTop, want_w = kInkRight - kInkLeft;
  Ink ink = render_md(face, 400.0 * want_h / render_md(face, 400.0).h);
  for (int y = int(kInkTop); y < int(kInkBottom); ++y)
    for (int x = int(kInkLeft); x < int(kInkRight); ++x) {
      double c = sample(ink, (x + 0.5 - kInkLeft) * ink.w / want_w - 0.5,
                        (y + 0.5 - kInkTop) * ink.h / want_h - 0.5);
      Rgba& p = img[std::size_t(y) * kSize + x];
      p = {p.r + (255 - p.r) * c, p.g + (255 - p.g) * c, p.b + (255 - p.b) * c, p.a};
    }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);

  put_bar(img, 307, 737, 717, 794, 235);
  put_bar(img, 389, 819, 635, 865, 150);

  std::vector<std::uint8_t> out;
  out.reserve(img.size() * 4);
  for (const Rgba& p : img)
    for (double ch : {p.r, p.g, p.b, p.a}) out.push_back(std::uint8_t(std::lround(std::clamp(ch, 0.0, 255.0))));

  FILE* f = std::fopen(argv[1], "wb");
  if (!f) fail(std::string("cannot open ") + argv[1]);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_ihdr ihdr{};
  ihdr.width = ihdr.height = kSize;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int err = spng_set_png_file(ctx, f);
  if (!err) err = spng_set_ihdr(ctx, &ihdr);
  if (!err) err = spng_encode_image(ctx, out.data(), out.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  spng_ctx_free(ctx);
  if (std::fclose(f) || err) fail(std::string("cannot write PNG: ") + (err ? spng_strerror(err) : argv[1]));
  return 0;
}
