/*
 * Holds the syntax highlighter to two promises: tokens cover the code exactly, and each piece of a
 * language gets the right kind. A table of small samples checks the kinds, while hostile, random
 * and very large inputs check only the covering, through tiles(). The restart tests colour a block
 * once as a whole and again from each line that restart_lines() offers, and compare the two byte
 * by byte through kinds_of(). The last test measures the themes' colours against the grounds they
 * are drawn on. Random input comes from fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "markdown/layout/highlight.h"

namespace {

using markdown::highlight;
using markdown::Language;
using markdown::Rgba;
using markdown::Token;
using K = markdown::TokenKind;

// Tokens must be non-empty, in order, without gap or overlap, from the first
// byte to the last; whitespace tokens must hold nothing else.
::testing::AssertionResult tiles(std::string_view code, const std::vector<Token>& tokens) {
  // `at` is where the next token has to begin: the end of the one before, or 0. Empty code with no
  // tokens passes.
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    // Comes before the look at the bytes because substr throws when it starts beyond the end, and
    // this check rules that out.
    if (t.begin != at || t.end <= t.begin || t.end > code.size())
      return ::testing::AssertionFailure() << "token " << i << " is [" << t.begin << ", " << t.end << ") after " << at;
    if (t.kind == K::whitespace &&
        code.substr(t.begin, t.end - t.begin).find_first_not_of(" \t\r\n\f\v") != std::string_view::npos)
      return ::testing::AssertionFailure() << "token " << i << " is whitespace over other bytes";
    at = t.end;
  }
  // Catches tokens that are fine one by one but stop before the end of the code, including none at
  // all for code that is not empty.
  if (at != code.size()) return ::testing::AssertionFailure() << "tokens stop at " << at << " of " << code.size();
  return ::testing::AssertionSuccess();
}

// Indexed by the enum's value, so the names must stay in the order of TokenKind and a new kind
// needs one here.
const char* name_of(K k) {
  constexpr const char* names[] = {"plain", "keyword", "literal", "comment", "punctuation", "whitespace"};
  return names[static_cast<int>(k)];
}

struct Case {
  const char* name;
  Language lang;
  std::string code;
  // Each piece must be exactly one token, of the given kind (its first such token).
  std::vector<std::pair<std::string, K>> pieces;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Highlight : public testing::TestWithParam<Case> {};

TEST_P(Highlight, ColoursPieces) {
  const Case& c = GetParam();
  const auto tokens = highlight(c.code, c.lang);
  // Stops here if the tokens do not tile, since the search below uses their ranges to cut into the
  // code.
  ASSERT_TRUE(tiles(c.code, tokens));
  for (const auto& [piece, kind] : c.pieces) {
    const Token* found = nullptr;
    for (const Token& t : tokens) {
      // The whole token has to equal the piece, so "int" is not found inside "interior", and a
      // token that runs too long or too short counts as missing.
      if (c.code.compare(t.begin, t.end - t.begin, piece) == 0) {
        found = &t;
        break;
      }
    }
    if (found == nullptr) {
      // Non-fatal, so the remaining pieces of the row are still reported.
      ADD_FAILURE() << "no token is exactly `" << piece << "`";
    } else {
      // Compares names instead of enum values, so a failure reads "keyword" and "plain" and not
      // two numbers.
      EXPECT_STREQ(name_of(found->kind), name_of(kind)) << "`" << piece << "`";
    }
  }
}

// A C directive counts only at the start of a line: after "x;" the # is mere punctuation. An
// unclosed one-line string ends with its line, which leaves `nullptr` on the next one a keyword,
// but an open Python triple quote runs to the end. Rust comments nest, and 'a without a closing
// quote is a lifetime. TOML's single-quoted strings know no escapes, so the backslash in 'lit\'
// does not protect the quote. Brackets make a table header at the start of a line but are
// punctuation in an array.
INSTANTIATE_TEST_SUITE_P(
    Families, Highlight,
    testing::Values(
        Case{"c_basics", Language::c_family, "#include <stdio.h>\nint main(void) { return 0; } x; #define",
             {{"#include", K::keyword}, {"<stdio.h>", K::literal}, {"int", K::keyword}, {"main", K::plain},
              {"(", K::punctuation}, {"void", K::keyword}, {"0", K::literal}, {"#", K::punctuation}}},
        Case{"c_comments_and_chars", Language::c_family,
             "  # define X // note \"x\"\nchar c = '\\''; /* a\n b */ interior for_each; uint32_t",
             {{"# define", K::keyword}, {"// note \"x\"", K::comment}, {"char", K::keyword}, {"'\\''", K::literal},
              {"/* a\n b */", K::comment}, {"interior", K::plain}, {"for_each", K::plain}, {"uint32_t", K::keyword}}},
        Case{"cpp_prefixed_and_raw_strings", Language::c_family,
             "auto s = u8\"a\\\"b\"; const char* r = R\"x(a)\"b)x\"; s = \"open\nnullptr",
             {{"auto", K::keyword}, {"u8\"a\\\"b\"", K::literal}, {"R\"x(a)\"b)x\"", K::literal},
              {"\"open", K::literal}, {"nullptr", K::keyword}}},
        Case{"c_numbers", Language::c_family, "x = 0x1Fu + 1'000 + 1.5e-3f + .5;",
             {{"0x1Fu", K::literal}, {"1'000", K::literal}, {"1.5e-3f", K::literal}, {".5", K::literal},
              {"+", K::punctuation}}},
        Case{"python_basics", Language::python, "def f(x):\n    return None if x else True  # done\nbr = 1_000",
             {{"def", K::keyword}, {"f", K::plain}, {"None", K::keyword}, {"True", K::keyword},
              {"# done", K::comment}, {"br", K::plain}, {"1_000", K::literal}}},
        Case{"python_strings", Language::python,
             "s = r\"a\\\"b\" + rb'\\d' + f\"{y}\" + '''multi\nline''' + \"open\nz = 0x_ff + 1e-5 + 3j",
             {{"r\"a\\\"b\"", K::literal}, {"rb'\\d'", K::literal}, {"f\"{y}\"", K::literal},
              {"'''multi\nline'''", K::literal}, {"\"open", K::literal}, {"z", K::plain}, {"0x_ff", K::literal},
              {"1e-5", K::literal}, {"3j", K::literal}}},
        Case{"python_open_triple_runs_to_end", Language::python, "x = \"\"\"abc\n def",
             {{"\"\"\"abc\n def", K::literal}}},
        Case{"rust_basics", Language::rust, "fn main() { let mut x: u32 = 5; } // end",
             {{"fn", K::keyword}, {"main", K::plain}, {"let", K::keyword}, {"mut", K::keyword}, {"u32", K::keyword},
              {"5", K::literal}, {"// end", K::comment}, {"()", K::punctuation}}},
        Case{"rust_lifetimes_are_not_chars", Language::rust,
             "impl<'a> S<'a> { fn f(s: &'static str) -> char { 'x' } }\n'outer: loop { break 'outer; }",
             {{"impl", K::keyword}, {"'a", K::plain}, {"'static", K::plain}, {"str", K::keyword}, {"'x'", K::literal},
              {"'outer", K::plain}, {"loop", K::keyword}, {"break", K::keyword}}},
        Case{"rust_literals", Language::rust,
             "'\\n' '\\u{1F600}' '\xC3\xA9' b'x' b\"by\" r#\"a \"q\" b\"# r\"x\" \"multi\nline\" r#type",
             {{"'\\n'", K::literal}, {"'\\u{1F600}'", K::literal}, {"'\xC3\xA9'", K::literal}, {"b'x'", K::literal},
              {"b\"by\"", K::literal}, {"r#\"a \"q\" b\"#", K::literal}, {"r\"x\"", K::literal},
              {"\"multi\nline\"", K::literal}, {"r#type", K::plain}}},
        Case{"rust_nested_comment_and_numbers", Language::rust,
             "/* a /* b */ c */ x = 1_000i64 + 0xFFu8 + 1.5e-3 + 1usize-1 + 0..10",
             {{"/* a /* b */ c */", K::comment}, {"x", K::plain}, {"1_000i64", K::literal}, {"0xFFu8", K::literal},
              {"1.5e-3", K::literal}, {"1usize", K::literal}, {"-", K::punctuation}, {"..", K::punctuation},
              {"10", K::literal}}},
        Case{"toml_document", Language::toml,
             "# top\n[package]\nname = \"orvalen\"\nkey-name = 'lit\\'\n[[bin]]\nok = true\n"
             "when = 1979-05-27T07:32:00-08:00\nn = +1_000\nf = -3.5e+2\nz = -inf\n"
             "arr = [\n  [7, 8],\n]\ntext = \"\"\"\nmulti \"\" line\"\"\"\"\n[a.b] # tail",
             {{"# top", K::comment}, {"[package]", K::keyword}, {"name", K::plain}, {"\"orvalen\"", K::literal},
              {"key-name", K::plain}, {"'lit\\'", K::literal}, {"[[bin]]", K::keyword}, {"true", K::literal},
              {"1979-05-27T07:32:00-08:00", K::literal}, {"+1_000", K::literal}, {"-3.5e+2", K::literal},
              {"-inf", K::literal}, {"[", K::punctuation}, {"7", K::literal}, {"=", K::punctuation},
              {"\"\"\"\nmulti \"\" line\"\"\"\"", K::literal}, {"[a.b]", K::keyword}, {"# tail", K::comment}}},
        Case{"untagged_is_one_plain_run", Language::none, "int x; // \"", {{"int x; // \"", K::plain}}},
        Case{"unknown_is_one_plain_run", Language::other, "let x = 1;", {{"let x = 1;", K::plain}}}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The word ends at a space or a comma, so "rust,ignore" is Rust, and it has to match as a whole:
// "rusty" and "python-repl" are unknown. No word at all gives Language::none, an unknown one
// Language::other.
TEST(LanguageOf, ReadsTheFirstWordWithoutCase) {
  const std::pair<const char*, Language> cases[] = {
      {"rust", Language::rust},     {"Rust", Language::rust},         {"RUST", Language::rust},
      {"rs", Language::rust},       {"rust ignore", Language::rust},  {"rust,ignore", Language::rust},
      {"c", Language::c_family},    {"C++", Language::c_family},      {"hpp", Language::c_family},
      {"h", Language::c_family},    {"cpp", Language::c_family},      {"py", Language::python},
      {"Python", Language::python}, {"toml", Language::toml},         {"js", Language::other},
      {"rusty", Language::other},   {"python-repl", Language::other}, {"", Language::none},
      {"  ", Language::none}};
  for (const auto& [info, lang] : cases) EXPECT_EQ(markdown::language_of(info), lang) << '"' << info << '"';
}

// The languages the tiling tests go through. none and other are among them although they give a
// single plain run, because that run must cover the code just as exactly.
const Language coloured[] = {Language::none,   Language::other, Language::c_family,
                             Language::python, Language::rust,  Language::toml};

TEST(Highlight, TilesHostileInput) {
  std::string random(64 * 1024, '\0');
  // A fixed seed, whose sequence the C++ standard prescribes, gives the same 64 KiB everywhere.
  std::mt19937 gen(7);
  // Keeps the low eight bits, so any byte can turn up, NUL and broken UTF-8 included.
  for (char& c : random) c = static_cast<char>(gen() & 0xFF);
  // Mostly openers that are never closed, prefixes that stop half way, and bytes that are not
  // valid UTF-8: the places where a scanner reads past the end or produces an empty token. The
  // long runs repeat one opener up to 131,072 times, where recursion for each character or a new
  // scan to the end from each one would show.
  const std::string inputs[] = {
      "", "\"", "'", "''", "'''", "\"\"\"", "\"\\", "'\\", "\\", "/", "/*", "/* /* */", "//", "#", "# ",
      "r", "r#", "r#\"", "r##\"a\"#", "br#", "b'", "R\"", "R\"abc", "R\"(abc)", "u8", "L'", "[", "[[", "[a\n",
      "]", "0x", "1e", "1e+", "1'", ".", "+", "-i", "\xFF\xFE", "'\xE9", "'\xF0'", "a\\\n", "\"a\\\r\n",
      "\0\0\0", "#include <", "#include <a\n>", std::string(1 << 17, '[') + "]", random,
      [] {
        std::string s;
        // For Rust, where comments nest, this goes 50,000 levels deep and never comes back up.
        for (int i = 0; i < 50'000; ++i) s += "/*";
        return s;
      }(),
      std::string(100'000, '"'), std::string(100'000, '\''), std::string(100'000, '#') + "\"",
      [] {
        // A Rust raw string closes only on a quote with as many # as opened it. Each of the
        // thousand closers has three against 50,000, so none of them may end it.
        std::string s = "r";
        s += std::string(50'000, '#') + "\"";
        for (int i = 0; i < 1000; ++i) s += "\"###";
        return s;
      }()};
  for (const Language lang : coloured) {
    for (const std::string& in : inputs) {
      // EXPECT and not ASSERT, so one run reports each pair of language and input that fails. The
      // message has only the first bytes, as some inputs are huge.
      EXPECT_TRUE(tiles(in, highlight(in, lang))) << "language " << static_cast<int>(lang) << ", input of "
                                                    << in.size() << " bytes starting " << in.substr(0, 8);
    }
  }
}

TEST(Highlight, TilesAFiveMegabyteBlock) {
  // Mixes the syntax of all the languages, so each meets both its own tokens and foreign ones,
  // with a comment across two lines and a four-byte character in between.
  const std::string piece =
      "#include <x.h>\nfn f<'a>(s: &'a str) -> u8 { b'x' } // c\ndef g(): return r\"\"\"a\"\"\" # c\n"
      "[t]\nk = 1979-05-27 /* open\n 0x1F 'q' \"str\\\"\" \xF0\x9F\x8C\x99 @ */\n";
  std::string code;
  while (code.size() < 5u * 1024 * 1024) code += piece;
  // The result is not compared with known kinds. At this size the test is about exact covering,
  // with offsets far beyond those of the small samples.
  for (const Language lang : coloured) {
    const auto tokens = highlight(code, lang);
    EXPECT_TRUE(tiles(code, tokens)) << static_cast<int>(lang);
  }
}

// The kind of each byte, as the tokens colour it.
std::vector<K> kinds_of(std::size_t size, const std::vector<Token>& tokens, std::size_t shift = 0) {
  // `shift` places the tokens of a tail at its offset in the whole block. Bytes before it keep the
  // initial whitespace, which says nothing about them, so callers must compare from `shift` on.
  // Working by byte also lets a run of whitespace that a restart cuts in two count as equal.
  std::vector<K> kinds(size, K::whitespace);
  for (const Token& t : tokens)
    for (std::uint32_t i = t.begin; i < t.end; ++i) kinds[shift + i] = t.kind;
  return kinds;
}

// Lines of each language, some opening strings, raw strings and comments
// that close lines later, mixed at random so that every kind of line sits
// at a restart's cadence many times.
struct RestartCase {
  Language lang;
  std::vector<std::string> lines;
};

// The same seed gives the same code. Each line in the tables brings its own newline, so the result
// has exactly `lines` of them and ends with one.
std::string mixed_code(const RestartCase& c, int lines, unsigned seed) {
  std::mt19937 gen(seed);
  std::string code;
  for (int i = 0; i < lines; ++i) code += c.lines[gen() % c.lines.size()];
  return code;
}

const RestartCase restart_cases[] = {
    {Language::c_family,
     {"int x = 1; // it's\n", "/* a\n", " b */ int y;\n", "const char* s = \"a\\\n", "b\";\n", "auto r = R\"x(\n",
      ")x\";\n", "char c = '\\'';\n", "n = 1'000;\n", "#include <a.h>\n", "a /* one */ b\n", "s = \"open\n",
      "   \n", "\n", "f(a, '\"') / 2;\n", "p = *q;\n"}},
    {Language::python,
     {"s = '''\n", "'''\n", "x = \"a\\\n", "b\"\n", "# it's\n", "def f(): return r\"\"\"x\"\"\"\n", "y = 'q'\n",
      "z = f\"\"\"\n", "\"\"\"\n", "a = b / 2\n", "\n"}},
    {Language::rust,
     {"/* a /* b\n", "*/ */ */ */\n", "let s = \"multi\n", "line\";\n", "fn f<'a>(x: &'a str) {}\n", "let r = r#\"\n",
      "\"#;\n", "let c = b'x';\n", "'outer: loop {}\n", "x / y\n", "\n"}},
    {Language::toml, {"a = [\n", "1,\n", "]\n", "[t]\n", "s = \"\"\"\n", "\"\"\"\n", "k = 'v'\n", "\n"}},
};

TEST(RestartLines, ColouringFromEachGivesTheWholeBlocksColours) {
  for (const RestartCase& c : restart_cases) {
    // 1 offers a restart at each line that allows one, 3 makes the count matter, and 256 leaves
    // long stretches between restarts.
    for (const std::size_t every : {std::size_t{1}, std::size_t{3}, std::size_t{256}}) {
      // The cadence serves as the seed too, so each round works on a different mix.
      const std::string code = mixed_code(c, 3000, static_cast<unsigned>(every));
      const std::vector<Token> whole = highlight(code, c.lang);
      const std::vector<K> kinds = kinds_of(code.size(), whole);
      const std::vector<std::size_t> starts = markdown::restart_lines(code, c.lang, every);
      // Without this, a function that offers no restarts would pass the loop below untested.
      ASSERT_FALSE(starts.empty()) << "language " << static_cast<int>(c.lang) << ", every " << every;
      std::size_t before = 0;
      for (const std::size_t at : starts) {
        // A restart is the first byte of a line, lies after the one before, and is never the end
        // of the code, where nothing would be left to colour.
        ASSERT_TRUE(at > before && at < code.size() && code[at - 1] == '\n') << at;
        // At least `every` lines lie between two restarts. There may be more, since a line inside
        // a string or comment cannot be one.
        ASSERT_GE(std::count(code.begin() + static_cast<long>(before), code.begin() + static_cast<long>(at), '\n'),
                  static_cast<long>(every));
        // The tail is coloured on its own, knowing nothing of what came before. If the restart lay
        // inside an open comment or string, the colours would differ from here on.
        const std::string_view rest = std::string_view(code).substr(at);
        const std::vector<K> tail = kinds_of(code.size(), highlight(rest, c.lang), at);
        // `tail` is as long as the whole block, so both sides are read at the same offset and the
        // unset bytes before `at` are skipped.
        ASSERT_TRUE(std::equal(tail.begin() + static_cast<long>(at), tail.end(), kinds.begin() + static_cast<long>(at)))
            << "language " << static_cast<int>(c.lang) << ", restart at " << at;
        before = at;
      }
      // For TOML a gap between tokens is not enough to predict a restart: "[t]" inside an open
      // array is punctuation, but read from scratch it is a table header, and the tokens do not
      // tell that the array is open.
      if (c.lang == Language::toml) continue;
      // None is missed: a line start between tokens of the whole block's,
      // once enough lines have passed, is always taken.
      std::vector<std::size_t> expected;
      std::size_t lines = 0, t = 0;
      // Visits each newline except the last, after which no line begins. The code ends in a
      // newline, so find() has always one more to return before the loop stops.
      for (std::size_t nl = code.find('\n'); nl + 1 < code.size(); nl = code.find('\n', nl + 1)) {
        while (whole[t].end <= nl) ++t;
        if (++lines < every) continue;
        // `t` is now the token that holds this newline. Whitespace can be cut anywhere, but
        // another token must end right with the newline: one that goes on, such as a block
        // comment, would be split.
        if (whole[t].kind != K::whitespace && whole[t].end != nl + 1) continue;
        expected.push_back(nl + 1);
        // Counting starts again from the restart just taken, not from a fixed grid of lines.
        lines = 0;
      }
      EXPECT_EQ(starts, expected) << "language " << static_cast<int>(c.lang) << ", every " << every;
    }
  }
}

TEST(RestartLines, CodeWithoutColoursRestartsAtItsCadenceButNotAtItsEnd) {
  // Two lines of two bytes put the first restart at 4. The next would be at 8, which is the end of
  // the code, so it is not offered.
  EXPECT_EQ(markdown::restart_lines("a\nb\nc\nd\n", Language::other, 2), (std::vector<std::size_t>{4}));
  EXPECT_EQ(markdown::restart_lines("a\nb\n", Language::c_family, 1), (std::vector<std::size_t>{2}));
  EXPECT_TRUE(markdown::restart_lines("", Language::python, 1).empty());
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is made
// linear before weighting, because the stored values are not proportional to light. Alpha plays no
// part.
double luminance(Rgba c) {
  auto channel = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// Puts the lighter colour on top, so the order of the arguments does not matter. The result goes
// from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, and the added 0.05 keeps black
// from dividing by zero.
double contrast(Rgba a, Rgba b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(CodeTheme, ReadsOnItsBackgroundAndTellsKindsApart) {
  // Dark code blocks sit on a near-black ground, light ones on white.
  const std::pair<markdown::CodeTheme, Rgba> themes[] = {{markdown::dark_code_theme(), Rgba{32, 32, 32, 255}},
                                                         {markdown::light_code_theme(), Rgba{255, 255, 255, 255}}};
  for (const auto& [theme, ground] : themes) {
    const K kinds[] = {K::plain, K::keyword, K::literal, K::comment, K::punctuation};
    for (const K k : kinds) {
      // 4.5 is the WCAG AA minimum for text of normal size. On white it allows a luminance of at
      // most 1.05 / 4.5 - 0.05, about 0.18. The dark ground has about 0.014, so a colour on it
      // needs at least 0.24.
      EXPECT_GE(contrast(theme.color_of(k), ground), 4.5) << name_of(k);
      // The contrast above ignores alpha, so it describes what is seen only if the colour is
      // opaque.
      EXPECT_EQ(theme.color_of(k).a, 255) << name_of(k);
    }
    // Whitespace has no colour of its own in a theme and is left out of the contrast loop; it
    // falls back to the plain one.
    EXPECT_EQ(theme.color_of(K::whitespace), theme.plain);
    // Keyword, literal and comment must differ from one another, and keyword from plain. Other
    // pairs, such as punctuation and plain, may share a colour.
    EXPECT_NE(theme.keyword, theme.literal);
    EXPECT_NE(theme.keyword, theme.comment);
    EXPECT_NE(theme.literal, theme.comment);
    EXPECT_NE(theme.color_of(K::keyword), theme.color_of(K::plain));
  }
  // True asks for the colour on a dark ground, which is the light grey; false gives the dark grey
  // for a light ground.
  EXPECT_EQ(markdown::unknown_language_color(true), (Rgba{220, 220, 220, 255}));
  EXPECT_EQ(markdown::unknown_language_color(false), (Rgba{96, 96, 96, 255}));
}

}  // namespace
