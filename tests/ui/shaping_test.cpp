#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "markdown/layout/layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/app_fixture.h"
#include "support/script_samples.h"
#include "text/bidi.h"
#include "text/word_breaks.h"
#include "ui/exact_text.h"
#include "ui/fonts/fonts.h"
#include "ui/fonts/glyph_font.h"

namespace {

// A text op as layout made it, with its glyphs copied out of the arena.
struct TextOp {
  std::string text;
  ImVec2 min, max;
  std::vector<ui::ShapedGlyph> glyphs;
  bool shaped = false;
  ImFont* font = nullptr;
};

class Shaping : public AppFixture {
 protected:
  // The viewer opens a README with every script, so each script's face is
  // loaded; then the paragraph is laid out on its own at `width`.
  void SetUp() override { open(script_samples_readme()); }

  std::vector<TextOp> lay_out(const std::string& markdown, float width = 800.0f,
                              const std::function<void(markdown::LayoutStyle&)>& adjust = {}) {
    const markdown::Document doc = markdown::parse(markdown);
    std::vector<TextOp> out;
    h.frame([&] {
      style = markdown::layout_style(h.gui());
      if (adjust) adjust(style);
      markdown::StringArena arena;
      const markdown::LaidUnit block =
          markdown::lay_out_block(doc, markdown::top_level_blocks(doc).at(0), width, style, arena);
      height = block.height;
      for (const markdown::Op& op : block.ops) {
        if (op.kind == markdown::OpKind::link_area) links.push_back(op.min);
        if (op.kind != markdown::OpKind::text) continue;
        TextOp t{std::string(op.text), op.min, op.max, {}, op.glyphs != nullptr, op.font};
        if (op.glyphs) t.glyphs = op.glyphs->glyphs;
        out.push_back(t);
      }
    });
    return out;
  }

  // The op whose text holds `part`.
  static const TextOp& op_with(const std::vector<TextOp>& ops, const std::string& part) {
    for (const TextOp& op : ops)
      if (op.text.find(part) != std::string::npos) return op;
    ADD_FAILURE() << "no text op holds " << part;
    static const TextOp none;
    return none;
  }

  markdown::LayoutStyle style;
  std::vector<ImVec2> links;
  float height = 0.0f;  // of the block laid out last
};

// A face's vertical metrics as its file declares them, in font units.
struct FileMetrics {
  double units_per_em = 0, ascender = 0, descender = 0;
};

FileMetrics file_metrics(const std::string& path) {
  FileMetrics m;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    m = {static_cast<double>(face->units_per_EM), static_cast<double>(face->ascender),
         static_cast<double>(face->descender)};
    FT_Done_Face(face);
  }
  if (library) FT_Done_FreeType(library);
  EXPECT_GT(m.units_per_em, 0) << path;
  return m;
}

// The em, in points, Dear ImGui's FreeType loader gives the body face at a
// size: it makes the face's ascender-to-descender span that size.
double body_em_pt(float size_pt) {
  const auto body = ui::find_font_file("DejaVu Sans:style=Book", "DejaVu Sans");
  EXPECT_TRUE(body);
  const FileMetrics m = file_metrics(body.value_or(""));
  return size_pt * m.units_per_em / (m.ascender - m.descender);
}

struct HbGlyph {
  unsigned id = 0, cluster = 0;
  long dx = 0, dy = 0, ax = 0;
};

// hb-shape's answer for the same font, direction, script and language, at
// the em in font units.
std::vector<HbGlyph> hb_shape(const std::string& font, const std::string& text, bool rtl, text::Script script) {
  const text::ScriptInfo& info = text::script_info(script);
  const std::string command = "hb-shape --no-glyph-names --utf8-clusters --output-format=text --direction=" +
                              std::string(rtl ? "rtl" : "ltr") + " --script=" + info.tag + " --language=" + info.lang +
                              " '" + font + "' '" + text + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
  // [id=cluster@dx,dy+ax|id=cluster+ax|...]
  std::vector<HbGlyph> glyphs;
  std::size_t pos = output.find('[');
  while (pos != std::string::npos && pos + 1 < output.size()) {
    HbGlyph g;
    const char* p = output.c_str() + pos + 1;
    char* end = nullptr;
    g.id = static_cast<unsigned>(std::strtoul(p, &end, 10));
    if (*end != '=') break;
    g.cluster = static_cast<unsigned>(std::strtoul(end + 1, &end, 10));
    if (*end == '@') {
      g.dx = std::strtol(end + 1, &end, 10);
      g.dy = std::strtol(end + 1, &end, 10);
    }
    if (*end == '+') g.ax = std::strtol(end + 1, &end, 10);
    glyphs.push_back(g);
    pos = *end == '|' ? static_cast<std::size_t>(end - output.c_str()) : std::string::npos;
  }
  return glyphs;
}

TEST_F(Shaping, GlyphsLayoutDrawsAreThoseHbShapeGivesForTheSameFontSizeAndDirection) {
  struct Case {
    const char* name;
    std::string_view text;
    text::Script script;
    bool rtl;
  };
  const std::array<Case, 5> cases{{
      {"Arabic", script_sample_sentences[0].text, text::Script::arabic, true},
      {"Persian", script_sample_sentences[1].text, text::Script::arabic, true},
      {"Hebrew", script_sample_sentences[3].text, text::Script::hebrew, true},
      {"Hindi", script_sample_sentences[4].text, text::Script::devanagari, false},
      {"Thai", script_sample_sentences[13].text, text::Script::thai, false},
  }};
  for (const Case& c : cases) {
    const std::vector<TextOp> ops = lay_out(std::string(c.text) + "\n");
    ASSERT_EQ(ops.size(), 1u) << c.name;
    const TextOp& op = ops[0];
    ASSERT_TRUE(op.shaped) << c.name;
    const ui::ShapingFace* face = style.shapers[static_cast<std::size_t>(c.script)];
    ASSERT_NE(face, nullptr) << c.name;
    const std::vector<HbGlyph> expected = hb_shape(face->path(), op.text, c.rtl, c.script);
    ASSERT_EQ(op.glyphs.size(), expected.size()) << c.name;
    ASSERT_GT(expected.size(), 5u) << c.name;
    const float scale = face->points_per_unit(style.body_pt);
    long pen = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ui::ShapedGlyph& g = op.glyphs[i];
      EXPECT_EQ(g.code - ui::glyph_id_base, expected[i].id) << c.name << " glyph " << i;
      EXPECT_EQ(g.cluster, expected[i].cluster) << c.name << " glyph " << i;
      EXPECT_NEAR(g.x, static_cast<float>(pen + expected[i].dx) * scale, 1e-3f) << c.name << " glyph " << i;
      EXPECT_NEAR(g.y, static_cast<float>(-expected[i].dy) * scale, 1e-3f) << c.name << " glyph " << i;
      pen += expected[i].ax;
    }
  }
}

TEST_F(Shaping, NoSampleSentenceShapesToAnEmptyBox) {
  // Glyph 0 is the face's "missing" glyph, drawn as an empty box: a face
  // that lacks a letter of its script would show one.
  for (const ScriptSample& s : script_sample_sentences) {
    std::size_t shaped = 0;
    for (const TextOp& op : lay_out(std::string(s.text) + "\n")) {
      shaped += op.shaped;
      for (const ui::ShapedGlyph& g : op.glyphs) EXPECT_NE(g.code, ui::glyph_id_base) << s.text;
    }
    if (text::script_info(s.script).shaped) {
      EXPECT_GT(shaped, 0u) << s.text;
    }
  }
}

TEST_F(Shaping, PunctuationAScriptsFaceLacksIsDrawnByTheBodyFaceInItsPlace) {
  // Noto Sans Thai UI has no dash, quotes, ellipsis, question mark or
  // digits, Noto Naskh Arabic UI no dash or ellipsis: shaped with the
  // script's face they would be empty boxes.
  struct Case {
    const char* name;
    std::string text;
    std::string before, after;  // the words either side of the dash
    bool dash_in_script_face;   // the face has one: it stays shaped
  };
  const Case cases[] = {
      {"Thai", "ยินดีต้อนรับ—สู่โปรแกรม «ดู» “เอกสาร” 2024 ไหม?…", "ยินดีต้อนรับ", "สู่โปรแกรม", false},
      {"Arabic", "مرحبا — بكم «في» “العارض” 2024…", "مرحبا", "بكم", false},
      {"Urdu", "یہ ایک — چھوٹا «پروگرام» “ہے” 2024…", "ایک", "چھوٹا", false},
      {"Hindi", "नमस्ते — दुनिया «यह» “एक” 2024 छोटा…", "नमस्ते", "दुनिया", true},
  };
  for (const Case& c : cases) {
    const std::vector<TextOp> ops = lay_out(c.text + "\n");
    std::string shown;
    std::size_t shaped = 0;
    for (const TextOp& op : ops) {
      shown += op.text;
      if (op.glyphs.empty() || op.glyphs[0].code < ui::glyph_id_base) continue;
      ++shaped;
      for (const ui::ShapedGlyph& g : op.glyphs) EXPECT_NE(g.code, ui::glyph_id_base) << c.name << " in " << op.text;
    }
    EXPECT_GT(shaped, 0u) << c.name;
    EXPECT_EQ(shown.size(), c.text.size()) << c.name;
    const TextOp& dash = op_with(ops, "—");
    if (c.dash_in_script_face) {
      EXPECT_NE(dash.text, "—") << c.name;
      continue;
    }
    EXPECT_EQ(dash.text, "—") << c.name;
    EXPECT_EQ(dash.font, style.regular) << c.name;
    float body_advance = 0.0f;
    h.frame([&] { body_advance = ui::text_size(style.regular, style.body_pt, "—").x; });
    EXPECT_NEAR(dash.max.x - dash.min.x, body_advance, 1e-3f) << c.name;
    // The dash stays between the words it parts, in either direction.
    const TextOp& before = op_with(ops, c.before);
    const TextOp& after = op_with(ops, c.after);
    if (text::holds_rtl(c.text)) {
      EXPECT_GT(before.min.x, dash.min.x) << c.name;
      EXPECT_GT(dash.min.x, after.min.x) << c.name;
    } else {
      EXPECT_LT(before.min.x, dash.min.x) << c.name;
      EXPECT_LT(dash.min.x, after.min.x) << c.name;
    }
  }
}

TEST_F(Shaping, OneShapingGivesAWordsWidthAndThatOfTheWordWithItsSpaces) {
  lay_out("x\n");  // resolves the style, every script's face loaded
  std::size_t shaped = 0;
  for (const ScriptSample& s : script_sample_sentences) {
    const ui::ShapingFace* face = style.shapers[static_cast<std::size_t>(s.script)];
    if (!face) continue;
    ++shaped;
    const bool rtl = text::script_info(s.script).rtl;
    const std::string_view word = s.text.substr(0, s.text.find(' '));
    const std::string chunk = std::string(word) + "  ";
    const ui::ShapingFace::Widths widths = face->widths(chunk, word.size(), style.body_pt, rtl, s.script);
    EXPECT_NEAR(widths.prefix, face->width(word, style.body_pt, rtl, s.script), 1e-3f) << word;
    EXPECT_NEAR(widths.whole, face->width(chunk, style.body_pt, rtl, s.script), 1e-3f) << word;
    EXPECT_GT(widths.whole, widths.prefix) << word;
  }
  EXPECT_GE(shaped, 10u);
}

TEST_F(Shaping, MixedDirectionsKeepTheBidiAlgorithmsVisualOrder) {
  // An English word inside Arabic: the Arabic reads from the right, the
  // English word in the middle reads left to right.
  {
    const auto ops = lay_out("مرحبا hello بكم\n");
    EXPECT_GT(op_with(ops, "مرحبا").min.x, op_with(ops, "hello").min.x);
    EXPECT_GT(op_with(ops, "hello").min.x, op_with(ops, "بكم").min.x);
    EXPECT_FALSE(op_with(ops, "hello").shaped);
  }
  // Numbers inside Hebrew keep their digits' order.
  {
    const auto ops = lay_out("גרסה 2.5 של התוכנה\n");
    const TextOp& number = op_with(ops, "2.5");
    EXPECT_EQ(number.text, "2.5");
    EXPECT_GT(op_with(ops, "גרסה").min.x, number.min.x);
    EXPECT_GT(number.min.x, op_with(ops, "של").min.x);
    ASSERT_EQ(number.glyphs.size(), 3u);
    EXPECT_LT(number.glyphs[0].cluster, number.glyphs[2].cluster);  // '2' drawn left of '5'
  }
  // A link inside Arabic sits between the words around it, its hit area
  // with it.
  {
    const auto ops = lay_out("اقرأ [الدليل](https://example.org) الآن\n");
    const TextOp& link = op_with(ops, "الدليل");
    EXPECT_GT(op_with(ops, "اقرأ").min.x, link.min.x);
    EXPECT_GT(link.min.x, op_with(ops, "الآن").min.x);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_FLOAT_EQ(links[0].x, link.min.x);
  }
  // Right-to-left glyphs come out of the shaper in display order: the
  // first letter of the word is the rightmost glyph.
  {
    const auto ops = lay_out("שלום\n");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].glyphs.back().cluster, 0u);
  }
}

TEST_F(Shaping, RightToLeftTextNoShaperTakesIsShownLastCharacterFirstWithBracketsMirrored) {
  // Syriac has no face of ours to shape it: its letters are drawn by code
  // point, the first one rightmost.
  {
    const auto ops = lay_out("\u072B\u0720\u0721\u0710\n");
    ASSERT_EQ(ops.size(), 1u);
    std::vector<ImWchar> codes;
    for (const ui::ShapedGlyph& g : ops[0].glyphs) codes.push_back(g.code);
    EXPECT_EQ(codes, (std::vector<ImWchar>{0x0710, 0x0721, 0x0720, 0x072B}));
    for (std::size_t i = 1; i < ops[0].glyphs.size(); ++i) EXPECT_GT(ops[0].glyphs[i].x, ops[0].glyphs[i - 1].x);
  }
  // The closing bracket after an English word inside Arabic belongs to the
  // Arabic around it: it stands left of the word and faces it, as the
  // opening one right of the word does.
  {
    const auto ops = lay_out("كلمة (word) أخرى\n");
    const TextOp& closing = op_with(ops, ")");
    EXPECT_LT(closing.min.x, op_with(ops, "word").min.x);
    std::vector<ImWchar> codes;
    for (const ui::ShapedGlyph& g : closing.glyphs) codes.push_back(g.code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), ImWchar('(')), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), ImWchar(')')), codes.end());
  }
  // Left-to-right text keeps the code-point path: no glyphs of its own.
  EXPECT_TRUE(lay_out("Hello (world)\n").at(0).glyphs.empty());
}

// Characters end where a reader counts them, however ASCII and other text
// mix: a CR and an LF are one, a letter keeps the mark after it, a flag its
// two halves and an emoji its skin tone.
TEST(Clusters, EndWhereAReaderCountsThemAcrossAsciiAndOtherText) {
  const std::pair<std::string, std::vector<std::size_t>> cases[] = {
      {"ab\r\ncd", {1, 2, 4, 5}},
      {"\r\nab\r", {2, 3, 4}},
      {"xe\u0301y", {1, 4}},
      {"a\U0001F44D\U0001F3FDb", {1, 9}},
      {"a\U0001F1F5\U0001F1F9\U0001F1E7\U0001F1F7b", {1, 9, 17}},
  };
  for (const auto& [text, ends] : cases) EXPECT_EQ(text::cluster_breaks(text), ends) << text;
}

TEST_F(Shaping, AWordLongerThanALineIsCutOnlyBetweenALetterAndTheNextNeverBeforeAMark) {
  struct Case {
    const char* name;
    std::string word;
  };
  const Case cases[] = {
      {"Hindi", "अन्तर्राष्ट्रीयकरणकेलिएप्रोग्रामिंगकीसुविधाएँ"},
      {"Latin with combining accents", "pa\u0301ssaro\u0300zinho\u0302sque\u0301vo\u0301amsemparar"},
  };
  for (const Case& c : cases) {
    const auto ops = lay_out(c.word + "\n", 60.0f);
    std::map<float, std::string> lines;
    for (const TextOp& op : ops) lines[op.min.y] += op.text;
    ASSERT_GE(lines.size(), 3u) << c.name;
    const std::vector<std::size_t> clusters = text::cluster_breaks(c.word);
    std::size_t offset = 0;
    for (const auto& [y, text] : lines) {
      ASSERT_EQ(c.word.compare(offset, text.size(), text), 0) << c.name << ", line at " << y;
      if (offset > 0) {
        EXPECT_TRUE(std::binary_search(clusters.begin(), clusters.end(), offset))
            << c.name << ": a line starts inside a character at byte " << offset;
      }
      offset += text.size();
    }
    EXPECT_EQ(offset, c.word.size()) << c.name;
  }
}

TEST_F(Shaping, ARightToLeftParagraphIsAlignedToTheRightEdgeAndALeftToRightOneToTheLeft) {
  const float width = 600.0f;
  const auto rtl = lay_out("שלום עולם\n", width);
  ASSERT_FALSE(rtl.empty());
  float right = 0.0f;
  for (const TextOp& op : rtl) right = std::max(right, op.max.x);
  EXPECT_NEAR(right, width, 0.5f);
  EXPECT_GT(rtl[0].min.x, width / 2);
  // An English paragraph with a Hebrew word stays left to right.
  const auto ltr = lay_out("Hello שלום world\n", width);
  EXPECT_FLOAT_EQ(op_with(ltr, "Hello").min.x, 0.0f);
  EXPECT_LT(op_with(ltr, "Hello").min.x, op_with(ltr, "שלום").min.x);
  EXPECT_LT(op_with(ltr, "שלום").min.x, op_with(ltr, "world").min.x);
}

TEST_F(Shaping, EmojiSequencesAreEachOneColourGlyph) {
  for (const char* sequence : {"👍🏽", "👨‍👩‍👧", "🇵🇹", "1️⃣", "#\u20E3"}) {
    open(std::string("a ") + sequence + " b\n");
    const auto ops = lay_out(std::string("a ") + sequence + " b\n");
    const TextOp& op = op_with(ops, sequence);
    EXPECT_TRUE(op.shaped) << sequence;
    EXPECT_EQ(op.glyphs.size(), 1u) << sequence;
  }
}

TEST_F(Shaping, AThaiParagraphWrapsOnlyAtWordBoundaries) {
  const std::string thai = "ภาษาไทยเป็นภาษาที่ไม่มีการเว้นวรรคระหว่างคำในประโยคเดียวกันเลย";
  const auto ops = lay_out(thai + "\n", 120.0f);
  std::map<float, std::string> lines;
  for (const TextOp& op : ops) lines[op.min.y] += op.text;
  ASSERT_GE(lines.size(), 3u);
  const std::vector<std::size_t> breaks = text::word_breaks(thai);
  const std::set<std::size_t> boundaries(breaks.begin(), breaks.end());
  std::size_t offset = 0;
  for (const auto& [y, text] : lines) {
    ASSERT_EQ(thai.compare(offset, text.size(), text), 0) << "line at " << y;
    if (offset > 0) {
      EXPECT_TRUE(boundaries.count(offset)) << "a line starts inside a word at byte " << offset;
    }
    offset += text.size();
  }
  EXPECT_EQ(offset, thai.size());
  // The dictionary finds words: far fewer breaks than characters.
  EXPECT_GT(breaks.size(), 5u);
  EXPECT_LT(breaks.size(), thai.size() / 3 / 2);
}

TEST_F(Shaping, AScriptsFaceIsDrawnAtTheBodyFacesEmAndOnItsBaseline) {
  // As a browser does: a line of Hindi beside Latin has letters of the
  // same em, whatever room above and below each face keeps for its marks.
  struct Case {
    const char* name;
    std::string_view text;
    text::Script script;
  };
  const std::array<Case, 5> cases{{
      {"Hindi", script_sample_sentences[4].text, text::Script::devanagari},
      {"Bengali", script_sample_sentences[5].text, text::Script::bengali},
      {"Tamil", script_sample_sentences[6].text, text::Script::tamil},
      {"Thai", script_sample_sentences[13].text, text::Script::thai},
      {"Arabic", script_sample_sentences[0].text, text::Script::arabic},
  }};
  for (const Case& c : cases) {
    const std::vector<TextOp> ops = lay_out(std::string(c.text) + "\n");
    ASSERT_EQ(ops.size(), 1u) << c.name;
    const ui::ShapingFace* face = style.shapers[static_cast<std::size_t>(c.script)];
    ASSERT_NE(face, nullptr) << c.name;
    const FileMetrics metrics = file_metrics(face->path());
    double advance_units = 0;
    for (const HbGlyph& g : hb_shape(face->path(), ops[0].text, text::script_info(c.script).rtl, c.script))
      advance_units += static_cast<double>(g.ax);
    const double expected = advance_units * body_em_pt(style.body_pt) / metrics.units_per_em;
    // What layout measures and places.
    EXPECT_NEAR(ops[0].max.x - ops[0].min.x, expected, expected * 1e-3) << c.name;
    // What the glyph font draws is as large: its advances, each rounded to
    // a whole pixel by the rasteriser, add up to the same width.
    h.frame([&] {
      ImFontBaked* glyphs = face->glyph_font()->GetFontBaked(style.body_pt);
      float drawn = 0.0f;
      for (const ui::ShapedGlyph& g : ops[0].glyphs) drawn += glyphs->GetCharAdvance(g.code);
      EXPECT_NEAR(drawn, expected, 0.5 * static_cast<double>(ops[0].glyphs.size())) << c.name;
      // The baseline stands where the body face's does.
      EXPECT_EQ(glyphs->Ascent, style.regular->GetFontBaked(style.body_pt)->Ascent) << c.name;
    });
  }
}

TEST_F(Shaping, ALineGrowsForAFaceWhoseMarksReachPastTheBodysLineAndOnlyThen) {
  lay_out("Hello world\n");
  const float latin = height;
  ASSERT_GT(latin, 0.0f);
  // Noto Sans Thai UI keeps its marks within the body's line.
  const std::string thai = "กู้ภัยที่นี่\n";
  lay_out(thai);
  EXPECT_FLOAT_EQ(height, latin);
  // Noto Looped Thai UI reaches a quarter em higher: the line makes room
  // for all the face declares above and below the baseline.
  const auto looped_file = ui::find_font_file("Noto Looped Thai UI", "Noto Looped Thai UI");
  ASSERT_TRUE(looped_file);
  const auto body_file = ui::find_font_file("DejaVu Sans:style=Book", "DejaVu Sans");
  ASSERT_TRUE(body_file);
  // Laid out, never drawn: no glyph font.
  const auto looped = ui::ShapingFace::open(*looped_file, nullptr, ui::read_face_metrics(*body_file));
  ASSERT_NE(looped, nullptr);
  lay_out(thai, 800.0f,
          [&](markdown::LayoutStyle& s) { s.shapers[static_cast<std::size_t>(text::Script::thai)] = looped.get(); });
  const FileMetrics m = file_metrics(*looped_file);
  const double reach_pt = (m.ascender - m.descender) * body_em_pt(style.body_pt) / m.units_per_em;
  EXPECT_GT(height, latin);
  EXPECT_GE(height, reach_pt - 1e-3);
}

}  // namespace
