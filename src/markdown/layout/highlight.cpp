// Colouring fenced code. Sections:
//   [SECTION] Characters and keywords: byte classes, each language's keywords
//   [SECTION] Lexer: tokens of C, C++, Python, Rust and TOML
//   [SECTION] Restart lines: where a huge block's runs may start lexing
//   [SECTION] Entry points and themes
#include "markdown/layout/highlight.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <string>

namespace markdown {
namespace {

using std::size_t;

// [SECTION] Characters and keywords

bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alpha(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_alnum(unsigned char c) { return is_alpha(c) || is_digit(c); }
bool is_hex(unsigned char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Bytes above ASCII join identifiers, so UTF-8 names (and stray bytes) stay whole.
bool ident_start(unsigned char c) { return is_alpha(c) || c == '_' || c >= 0x80; }
bool ident_char(unsigned char c) { return ident_start(c) || is_digit(c); }
bool is_punct(unsigned char c) { return c > 0x20 && c < 0x7F && !is_alnum(c) && c != '_'; }

class Keywords {
 public:
  Keywords(std::initializer_list<std::string_view> words) : words_(words) {
    std::sort(words_.begin(), words_.end());
    for (const std::string_view w : words_) heads_.set(head(w));
  }
  // Most names share no first letter and length with any keyword: they are
  // told apart without a search.
  bool has(std::string_view w) const {
    return !w.empty() && w.size() < max_length && heads_.test(head(w)) &&
           std::binary_search(words_.begin(), words_.end(), w);
  }

 private:
  static constexpr std::size_t max_length = 32;
  static std::size_t head(std::string_view w) {
    return std::min(w.size(), max_length - 1) * 256 + static_cast<unsigned char>(w[0]);
  }

  std::vector<std::string_view> words_;
  std::bitset<max_length * 256> heads_;
};

const Keywords& keywords(Language lang) {
  static const Keywords none{};
  static const Keywords c{
      "_Bool", "NULL", "alignas", "alignof", "auto", "bool", "break", "case", "catch", "char", "char16_t",
      "char32_t", "char8_t", "class", "co_await", "co_return", "co_yield", "concept", "const", "const_cast",
      "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete", "do", "double",
      "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "final", "float", "for", "friend",
      "goto", "if", "inline", "int", "int16_t", "int32_t", "int64_t", "int8_t", "intptr_t", "long", "mutable",
      "namespace", "new", "noexcept", "nullptr", "operator", "override", "private", "protected", "ptrdiff_t",
      "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed", "size_t",
      "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
      "throw", "true", "try", "typedef", "typeid", "typename", "uint16_t", "uint32_t", "uint64_t", "uint8_t",
      "uintptr_t", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while"};
  static const Keywords python{
      "False", "None", "True", "and", "as", "assert", "async", "await", "break", "class", "continue", "def",
      "del", "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda",
      "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield"};
  static const Keywords rust{
      "Self", "as", "async", "await", "bool", "break", "char", "const", "continue", "crate", "dyn", "else",
      "enum", "extern", "f32", "f64", "false", "fn", "for", "i128", "i16", "i32", "i64", "i8", "if", "impl",
      "in", "isize", "let", "loop", "match", "mod", "move", "mut", "pub", "ref", "return", "self", "static",
      "str", "struct", "super", "trait", "true", "type", "u128", "u16", "u32", "u64", "u8", "unsafe", "use",
      "usize", "where", "while", "yield"};
  switch (lang) {
    case Language::c_family: return c;
    case Language::python: return python;
    case Language::rust: return rust;
    default: return none;
  }
}

// One forward pass. Every branch consumes at least one byte, and no look-ahead
// that fails to consume is longer than a few bytes or repeatable over the same
// bytes, which keeps the whole pass linear on any input.
// Each token goes to `sink` once whole: the last one made may still grow.
// [SECTION] Lexer
// The sink returns false to end the pass there.
template <class Sink>
class Lexer {
 public:
  Lexer(std::string_view s, Language lang, Sink& sink) : s_(s), n_(s.size()), lang_(lang), sink_(sink) {}

  // From `from`, a line start between tokens (the first byte, or one a
  // restart was found at), as if the code had been lexed up to it.
  void run(size_t from = 0) {
    const bool slashes = lang_ == Language::c_family || lang_ == Language::rust;
    const bool hashes = lang_ == Language::python || lang_ == Language::toml;
    bool line_start = true;
    size_t i = from;
    while (i < n_ && !stopped_) {
      const size_t b = i;
      const unsigned char c = at(i), next = at(i + 1);
      if (is_space(c)) {
        bool newline = false;
        for (; i < n_ && is_space(at(i)); ++i) newline |= at(i) == '\n';
        line_start |= newline;
        emit(TokenKind::whitespace, b, i);
        continue;
      }
      const bool first_on_line = line_start;
      line_start = false;
      if ((hashes && c == '#') || (slashes && c == '/' && next == '/')) {
        emit(TokenKind::comment, b, line_end(b));
      } else if (slashes && c == '/' && next == '*') {
        emit(TokenKind::comment, b, block_comment(b));
      } else if (lang_ == Language::c_family && c == '#' && first_on_line) {
        directive(b);
      } else if (lang_ == Language::toml && c == '[' && first_on_line && toml_depth_ == 0) {
        emit(TokenKind::keyword, b, table_header(b));
      } else if (ident_start(c)) {
        word(b);
      } else if (is_digit(c) || (c == '.' && is_digit(next) && leading_dot_number(b)) ||
                 (lang_ == Language::toml && (c == '+' || c == '-') && is_digit(next))) {
        emit(TokenKind::literal, b, number(b));
      } else if (lang_ == Language::toml && (c == '+' || c == '-') &&
                 (s_.substr(b + 1, 3) == "inf" || s_.substr(b + 1, 3) == "nan") && !word_char(at(b + 4))) {
        emit(TokenKind::literal, b, b + 4);
      } else if (c == '"' || c == '\'') {
        quote(b);
      } else {
        if (lang_ == Language::toml && c == '[') ++toml_depth_;
        if (lang_ == Language::toml && c == ']' && toml_depth_ > 0) --toml_depth_;
        emit(is_punct(c) ? TokenKind::punctuation : TokenKind::plain, b, b + 1);
      }
      i = last_.end;
    }
    if (!stopped_ && last_.end > last_.begin) sink_(last_);
  }

 private:
  // Zero past the end, so look-ahead never needs its own bounds check.
  unsigned char at(size_t i) const { return i < n_ ? static_cast<unsigned char>(s_[i]) : 0; }
  // .5 is a number in C and Python; in Rust's 0..10 and t.0 the dot is an operator.
  bool leading_dot_number(size_t i) const {
    const bool has = lang_ == Language::c_family || lang_ == Language::python;
    return has && !ident_char(at(i - 1)) && at(i - 1) != '.';
  }
  bool word_char(unsigned char c) const { return ident_char(c) || (lang_ == Language::toml && c == '-'); }

  void emit(TokenKind kind, size_t b, size_t e) {
    if (b >= e) return;
    // Runs of the same uncoloured kind become one token: fewer draw calls.
    const bool merges = kind == TokenKind::punctuation || kind == TokenKind::plain || kind == TokenKind::whitespace;
    if (merges && last_.end > last_.begin && last_.end == b && last_.kind == kind) {
      last_.end = static_cast<std::uint32_t>(e);
    } else {
      if (last_.end > last_.begin && !sink_(last_)) stopped_ = true;
      last_ = {kind, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e)};
    }
  }

  size_t line_end(size_t i) const {
    const size_t p = s_.find('\n', i);
    return p == std::string_view::npos ? n_ : p;
  }

  // From just past the opening quote to just past the closing one. A string
  // the line leaves open stops there when `one_line`: the compiler rejects it
  // anyway, and one stray quote should not paint the rest of the block.
  size_t quoted(size_t i, unsigned char q, bool escapes, bool one_line) const {
    while (i < n_) {
      const unsigned char c = at(i);
      if (escapes && c == '\\') {
        i += at(i + 1) == '\r' && at(i + 2) == '\n' ? 3 : 2;
      } else if (c == q) {
        return i + 1;
      } else if (one_line && c == '\n') {
        return i;
      } else {
        ++i;
      }
    }
    return n_;
  }

  // TOML lets up to two quotes of the content sit against the closing three.
  size_t triple(size_t i, unsigned char q, bool escapes, bool greedy) const {
    while (i < n_) {
      if (escapes && at(i) == '\\') {
        i += 2;
      } else if (at(i) == q && at(i + 1) == q && at(i + 2) == q) {
        i += 3;
        for (int extra = 0; greedy && extra < 2 && at(i) == q; ++extra) ++i;
        return i;
      } else {
        ++i;
      }
    }
    return n_;
  }

  // Rust's block comments nest; a depth count follows them without recursion.
  size_t block_comment(size_t i) const {
    size_t depth = 1;
    for (i += 2; i < n_;) {
      if (at(i) == '*' && at(i + 1) == '/') {
        i += 2;
        if (--depth == 0) return i;
      } else if (lang_ == Language::rust && at(i) == '/' && at(i + 1) == '*') {
        i += 2;
        ++depth;
      } else {
        ++i;
      }
    }
    return n_;
  }

  size_t number(size_t i) const {
    const bool hex = at(i) == '0' && (at(i + 1) | 0x20) == 'x';
    size_t j = i + 1;
    while (j < n_) {
      const unsigned char c = at(j), prev = at(j - 1) | 0x20, next = at(j + 1);
      // A sign belongs to an exponent only right after its marker, so 1usize-1 stays three tokens.
      const bool exponent_sign = (c == '+' || c == '-') && is_digit(next) &&
                                 (hex ? prev == 'p' && is_hex(at(j - 2)) : prev == 'e' && is_digit(at(j - 2)));
      if (is_alnum(c) || c == '_' || (c == '.' && is_digit(next)) || exponent_sign ||
          (lang_ == Language::c_family && c == '\'' && is_alnum(next)) ||
          (lang_ == Language::toml && (c == ':' || c == '-' || c == '+') && is_digit(next))) {
        ++j;
      } else {
        break;
      }
    }
    return j;
  }

  // The directive name, and the <header> of an include, which reads as a path.
  void directive(size_t i) {
    size_t j = i + 1;
    while (at(j) == ' ' || at(j) == '\t') ++j;
    const size_t name = j;
    while (j < n_ && ident_char(at(j))) ++j;
    emit(TokenKind::keyword, i, j);
    const std::string_view directive_name = s_.substr(name, j - name);
    if (directive_name != "include" && directive_name != "include_next" && directive_name != "import") return;
    size_t k = j;
    while (at(k) == ' ' || at(k) == '\t') ++k;
    if (at(k) != '<') return;
    for (size_t m = k + 1; m < n_ && at(m) != '\n'; ++m) {
      if (at(m) == '>') {
        emit(TokenKind::whitespace, j, k);
        emit(TokenKind::literal, k, m + 1);
        return;
      }
    }
  }

  size_t table_header(size_t i) const {
    for (size_t j = i + 1; j < n_ && at(j) != '\n'; ++j) {
      if (at(j) == ']') return at(j + 1) == ']' ? j + 2 : j + 1;
    }
    return line_end(i);
  }

  // C++ R"delim( ... )delim"; 0 when the delimiter is malformed.
  size_t cpp_raw(size_t quote_at) const {
    const size_t limit = std::min(n_, quote_at + 18);
    size_t j = quote_at + 1;
    for (; j < limit && at(j) != '('; ++j) {
      if (is_space(at(j)) || at(j) == ')' || at(j) == '\\') return 0;
    }
    if (j >= limit) return 0;
    std::string close = ")";
    close.append(s_.substr(quote_at + 1, j - quote_at - 1));
    close.push_back('"');
    const size_t found = s_.find(close, j + 1);
    return found == std::string_view::npos ? n_ : found + close.size();
  }

  // Rust r#"..."#: the first quote followed by as many hashes closes it.
  size_t rust_raw(size_t quote_at, size_t hashes) const {
    for (size_t j = quote_at + 1; j < n_;) {
      if (at(j) != '"') {
        ++j;
        continue;
      }
      size_t k = 0;
      while (k < hashes && at(j + 1 + k) == '#') ++k;
      if (k == hashes) return j + 1 + k;
      j += 1 + k;
    }
    return n_;
  }

  // A Rust char literal at `i`, or 0: a quote not closed a character later
  // opens a lifetime or a label ('a, 'static, 'outer).
  size_t rust_char(size_t i) const {
    const unsigned char c = at(i + 1);
    if (c == '\\') {
      for (size_t j = i + 3; j < n_ && j <= i + 12 && at(j) != '\n'; ++j) {
        if (at(j) == '\'') return j + 1;
      }
      return 0;
    }
    if (i + 1 >= n_ || c == '\n' || c == '\'') return 0;
    const size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return at(i + 1 + len) == '\'' ? i + 2 + len : 0;
  }

  size_t python_string(size_t i) const {
    const unsigned char q = at(i);
    if (at(i + 1) == q && at(i + 2) == q) return triple(i + 3, q, true, false);
    return quoted(i + 1, q, true, true);
  }

  void quote(size_t i) {
    const unsigned char q = at(i);
    size_t e = 0;
    switch (lang_) {
      case Language::c_family: e = quoted(i + 1, q, true, true); break;
      case Language::python: e = python_string(i); break;
      case Language::toml:
        e = at(i + 1) == q && at(i + 2) == q ? triple(i + 3, q, q == '"', true) : quoted(i + 1, q, q == '"', true);
        break;
      case Language::rust:
        if (q == '"') {
          e = quoted(i + 1, q, true, false);
        } else if ((e = rust_char(i)) == 0) {
          size_t j = i + 1;
          while (j < n_ && ident_char(at(j))) ++j;
          emit(j > i + 1 ? TokenKind::plain : TokenKind::punctuation, i, j);
          return;
        }
        break;
      default: e = i + 1; break;
    }
    emit(TokenKind::literal, i, e);
  }

  // An identifier or keyword, or the prefix that opens a string (u8"", r#"", b'').
  void word(size_t i) {
    size_t e = i;
    while (e < n_ && word_char(at(e))) ++e;
    const std::string_view w = s_.substr(i, e - i);
    const unsigned char q = at(e);
    const bool quote_follows = q == '"' || q == '\'';
    if (lang_ == Language::c_family && q == '"' && (w == "R" || w == "LR" || w == "uR" || w == "UR" || w == "u8R")) {
      if (const size_t raw = cpp_raw(e); raw != 0) return emit(TokenKind::literal, i, raw);
      return emit(TokenKind::literal, i, quoted(e + 1, q, true, true));
    }
    if (lang_ == Language::c_family && quote_follows && (w == "L" || w == "u" || w == "U" || w == "u8")) {
      return emit(TokenKind::literal, i, quoted(e + 1, q, true, true));
    }
    if (lang_ == Language::python && quote_follows && w.size() <= 2 &&
        w.find_first_not_of("rRbBuUfF") == std::string_view::npos) {
      return emit(TokenKind::literal, i, python_string(e));
    }
    if (lang_ == Language::rust) {
      if (q == '"' && (w == "b" || w == "c")) return emit(TokenKind::literal, i, quoted(e + 1, q, true, false));
      if (q == '\'' && w == "b") {
        if (const size_t ch = rust_char(e); ch != 0) return emit(TokenKind::literal, i, ch);
      }
      if ((w == "r" || w == "br" || w == "cr") && (q == '"' || q == '#')) {
        size_t hashes = 0;
        while (at(e + hashes) == '#') ++hashes;
        if (at(e + hashes) == '"') return emit(TokenKind::literal, i, rust_raw(e + hashes, hashes));
        if (w == "r" && hashes == 1 && ident_start(at(e + 1))) {  // r#type: a raw identifier
          size_t j = e + 1;
          while (j < n_ && ident_char(at(j))) ++j;
          return emit(TokenKind::plain, i, j);
        }
      }
    }
    if (lang_ == Language::toml) {
      const bool literal = w == "true" || w == "false" || w == "inf" || w == "nan";
      return emit(literal ? TokenKind::literal : TokenKind::plain, i, e);
    }
    emit(keywords(lang_).has(w) ? TokenKind::keyword : TokenKind::plain, i, e);
  }

  std::string_view s_;
  size_t n_;
  Language lang_;
  size_t toml_depth_ = 0;  // open value arrays: a '[' inside one starts no table
  Sink& sink_;
  Token last_;  // empty until the first
  bool stopped_ = false;
};

// [SECTION] Restart lines
// Whether any byte of `word` is `c`.
bool holds_byte(std::uint64_t word, unsigned char c) {
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  const std::uint64_t x = word ^ (ones * c);
  return ((x - ones) & ~x & highs) != 0;
}

// The first byte from `from` on that may open a token running past its
// line in c-family, Python or Rust code (a string, a character literal, a
// block comment), or npos. Eight bytes holding no quote and no slash are
// passed over at a time.
size_t next_opener(std::string_view code, Language lang, size_t from) {
  const bool slashes = lang != Language::python;
  for (size_t i = from; i < code.size();) {
    std::uint64_t word = 0;
    if (i + sizeof word <= code.size()) {
      std::memcpy(&word, code.data() + i, sizeof word);
      if (!holds_byte(word, '"') && !holds_byte(word, '\'') && !(slashes && holds_byte(word, '/'))) {
        i += sizeof word;
        continue;
      }
    }
    for (const size_t end = std::min(i + sizeof word, code.size()); i < end; ++i) {
      const char c = code[i];
      if (c == '"' || c == '\'') return i;
      if (slashes && c == '/' && i + 1 < code.size() && code[i + 1] == '*') return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

// [SECTION] Entry points and themes
Language language_of(std::string_view info) {
  size_t b = 0;
  while (b < info.size() && is_space(static_cast<unsigned char>(info[b]))) ++b;
  if (b == info.size()) return Language::none;
  std::string w;
  for (size_t e = b; e < info.size() && !is_space(static_cast<unsigned char>(info[e])) && info[e] != ','; ++e) {
    const char c = info[e];
    w.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  if (w == "c" || w == "h" || w == "cpp" || w == "hpp" || w == "c++" || w == "cc" || w == "cxx")
    return Language::c_family;
  if (w == "py" || w == "python" || w == "python3") return Language::python;
  if (w == "rs" || w == "rust") return Language::rust;
  if (w == "toml") return Language::toml;
  return Language::other;
}

std::vector<Token> highlight(std::string_view code, Language lang) {
  if (code.empty()) return {};
  if (lang == Language::none || lang == Language::other) {
    return {Token{TokenKind::plain, 0, static_cast<std::uint32_t>(code.size())}};
  }
  std::vector<Token> tokens;
  const auto keep = [&tokens](const Token& t) {
    tokens.push_back(t);
    return true;
  };
  Lexer(code, lang, keep).run();
  return tokens;
}

std::vector<std::size_t> restart_lines(std::string_view code, Language lang, std::size_t every_lines) {
  std::vector<std::size_t> starts;
  std::size_t lines = 0;
  int toml_depth = 0;
  std::size_t nl = code.find('\n');
  // The line starts up to `before`, given whether each is between tokens.
  const auto line_starts = [&](std::size_t before, const auto& between) {
    for (; nl != std::string_view::npos && nl + 1 < before; nl = code.find('\n', nl + 1)) {
      if (++lines < every_lines) continue;
      if (!between(nl + 1) || toml_depth > 0) continue;
      starts.push_back(nl + 1);
      lines = 0;
    }
  };
  const auto anywhere = [](std::size_t) { return true; };
  // Code without colours restarts cleanly at any line.
  if (lang == Language::none || lang == Language::other) {
    line_starts(code.size(), anywhere);
    return starts;
  }
  // Lexed from line start `from`, as far as the first line end past byte
  // `opener` that falls between tokens (all of the code for TOML, whose
  // arrays run over lines); gives the line start after it, or npos.
  const auto lex = [&](std::size_t from, std::size_t opener) {
    std::size_t resume = std::string_view::npos;
    const auto each = [&](const Token& t) {
      line_starts(t.end, [&](std::size_t at) { return at == t.begin || t.kind == TokenKind::whitespace; });
      if (lang == Language::toml && t.kind == TokenKind::punctuation) {
        if (code[t.begin] == '[') ++toml_depth;
        if (code[t.begin] == ']' && toml_depth > 0) --toml_depth;
      }
      if (lang == Language::toml || t.kind != TokenKind::whitespace || t.begin <= opener) return true;
      const std::size_t last_nl = code.substr(t.begin, t.end - t.begin).rfind('\n');
      if (last_nl == std::string_view::npos) return true;
      resume = t.begin + last_nl + 1;
      return false;
    };
    Lexer(code, lang, each).run(from);
    return resume;
  };
  // Lines without an opener need no lexing: starting between tokens, their
  // tokens end on the line, so the next line starts between tokens too.
  // Most lines of most code are such, and this scan is a fraction of a lex.
  std::size_t from = 0;
  while (from < code.size()) {
    const std::size_t opener = lang == Language::toml ? from : next_opener(code, lang, from);
    if (opener == std::string_view::npos) break;
    const std::size_t line = code.substr(from, opener - from).rfind('\n');
    const std::size_t line_start = line == std::string_view::npos ? from : from + line + 1;
    line_starts(line_start, anywhere);
    from = lex(line_start, opener);
  }
  line_starts(code.size(), anywhere);
  return starts;
}

Rgba CodeTheme::color_of(TokenKind kind) const {
  switch (kind) {
    case TokenKind::keyword: return keyword;
    case TokenKind::literal: return literal;
    case TokenKind::comment: return comment;
    case TokenKind::punctuation: return punctuation;
    default: return plain;
  }
}

// The dark set follows the One Dark family; the light one darkens the same
// hues until each reads on white at no less than 4.5:1.
CodeTheme dark_code_theme() {
  return {{198, 120, 221, 255}, {152, 195, 121, 255}, {138, 143, 152, 255}, {171, 178, 191, 255}, {220, 223, 228, 255}};
}

CodeTheme light_code_theme() {
  return {{136, 57, 167, 255}, {36, 118, 38, 255}, {106, 115, 125, 255}, {88, 88, 88, 255}, {36, 41, 47, 255}};
}

Rgba unknown_language_color(bool dark) { return dark ? Rgba{220, 220, 220, 255} : Rgba{96, 96, 96, 255}; }

}  // namespace markdown
