/*
 * Writes a parsed document as one HTML string. The blocks lie in a flat array, parents ahead of
 * their children, and the printer walks it once, using a stack of open blocks to decide when each
 * closing tag is due. Blocks that hold text pass their range of styled runs to a second stage,
 * which rebuilds properly nested inline tags from the style flags. Everything is appended to a
 * single output buffer, and small counters for the current table and footnote carry state between
 * the opening and closing of blocks.
 */
#include "md2html/html.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace markdown {
namespace {

// Works in one pass over the input, so the ampersands it writes are not escaped again, while an
// entity already in the text is: "&amp;" comes out as "&amp;amp;". Double quotes are replaced
// because the result also goes inside quoted attributes such as title, alt and class.
void escape_html(std::string& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Percent-encodes what may not stand in a URL as it is, as cmark does: what
// it leaves alone is already escaped or harmless, so a link survives the
// trip unchanged.
void escape_href(std::string& out, std::string_view s) {
  // The percent sign is in this set so that an existing escape such as %20 is not turned into
  // %2520.
  static constexpr std::string_view safe = "!#$%()*+,-./:;=?@_~";
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : s) {
    // The unsigned value is needed for the shifts below: where char is signed, a UTF-8 byte would
    // otherwise give a negative index into hex. The letter é, bytes C3 A9, becomes %C3%A9.
    const auto u = static_cast<unsigned char>(c);
    const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (alnum || safe.find(c) != std::string_view::npos) {
      out += c;
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '\'') {
      out += "&#x27;";
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 0xF];
    }
  }
}

// The values serve as column numbers in the lasts table of runs(), which has four columns, so
// another kind needs a wider array there.
enum class TagKind : std::uint8_t { link, strikethrough, emphasis, strong };

// An inline tag as it stands on the stack of open tags. The link index takes part in equality, so
// two neighbouring links with different indices close and reopen instead of merging; the other
// kinds leave it at no_index and compare by kind alone.
struct Tag {
  TagKind kind;
  Index link = no_index;
  bool operator==(const Tag&) const = default;
};

// Holds the output and the counters for one pass over one document. print() moves the buffer out
// and does not reset the counters, so an instance serves for a single call.
class Printer {
 public:
  explicit Printer(const Document& doc) : doc_(doc) {}

  // A block's end is the index just past its last descendant. With block 1 ending at 4, blocks 2
  // and 3 lie inside it, and it is closed when the loop reaches 4, before that block is entered.
  // The walk starts at 1 because block 0 is the root and has no tags of its own.
  std::string print() {
    const auto n = static_cast<Index>(doc_.blocks.size());
    std::vector<Index> open;
    for (Index i = 1; i < n; ++i) {
      while (!open.empty() && doc_.blocks[open.back()].end <= i) {
        close(open.back());
        open.pop_back();
      }
      enter(i);
      // Only a block with descendants has to wait on the stack; one without is closed at once.
      if (doc_.blocks[i].end > i + 1)
        open.push_back(i);
      else
        close(i);
    }
    while (!open.empty()) {
      close(open.back());
      open.pop_back();
    }
    // The footnote section is opened by the first definition and closed only here, so any block
    // after that definition prints inside the section.
    if (footnotes_ > 0) out_ += "</ol>\n</section>\n";
    return std::move(out_);
  }

 private:
  std::string_view slice(Span s) const { return doc_.slice(s); }

  // Starts a new line unless the output is empty or already at one, so callers can ask for it
  // freely without making blank lines.
  void cr() {
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }

  const Block* parent_of(const Block& b) const {
    return b.parent == no_index ? nullptr : &doc_.blocks[b.parent];
  }

  // Looks exactly two levels up, from paragraph to item to list. A paragraph in a quote inside a
  // tight item therefore keeps its <p>, since its grandparent is the item. enter() and close()
  // both ask this, which keeps the opening and closing tags in step.
  bool tight_paragraph(const Block& paragraph) const {
    const Block* parent = parent_of(paragraph);
    const Block* grandparent = parent ? parent_of(*parent) : nullptr;
    return grandparent != nullptr &&
           (grandparent->kind == BlockKind::list || grandparent->kind == BlockKind::definition_list) &&
           grandparent->tight;
  }

  void enter(Index i) {
    const Block& b = doc_.blocks[i];
    switch (b.kind) {
      case BlockKind::document: break;
      case BlockKind::block_quote: cr(); out_ += "<blockquote>\n"; break;
      case BlockKind::list:
        cr();
        if (!b.ordered)
          out_ += "<ul>\n";
        else if (b.start == 1)
          out_ += "<ol>\n";
        else
          out_ += "<ol start=\"" + std::to_string(b.start) + "\">\n";
        break;
      case BlockKind::list_item:
        cr();
        out_ += "<li>";
        if (b.task == Task::checked) out_ += "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> ";
        if (b.task == Task::unchecked) out_ += "<input type=\"checkbox\" disabled=\"\" /> ";
        break;
      case BlockKind::heading:
        cr();
        out_ += "<h" + std::to_string(b.level) + ">";
        runs(b);
        break;
      case BlockKind::code_block: code_block(b); break;
      case BlockKind::html_block:
        cr();
        out_ += slice(b.literal);
        cr();
        break;
      case BlockKind::thematic_break: cr(); out_ += "<hr />\n"; break;
      case BlockKind::paragraph:
        if (!tight_paragraph(b)) {
          cr();
          out_ += "<p>";
        }
        runs(b);
        break;
      case BlockKind::table:
        cr();
        out_ += "<table>";
        in_body_ = false;
        break;
      case BlockKind::table_row:
        cr();
        if (b.header) {
          out_ += "<thead>";
          // The first row that is not a header opens the body, so a table with only a header row
          // gets no <tbody>, and closing the table checks the same flag.
          cr();
        } else if (!in_body_) {
          out_ += "<tbody>";
          cr();
          in_body_ = true;
        }
        out_ += "<tr>";
        column_ = 0;
        break;
      case BlockKind::table_cell: table_cell(b); break;
      // The running count becomes the number shown in the back links, whereas a reference prints
      // the footnote_number stored in its run. The two agree only when definitions come in number
      // order.
      case BlockKind::footnote_definition:
        if (footnotes_ == 0) out_ += "<section class=\"footnotes\" data-footnotes>\n<ol>\n";
        ++footnotes_;
        out_ += "<li id=\"fn-";
        escape_href(out_, slice(b.footnote_label));
        out_ += "\">\n";
        break;
      case BlockKind::definition_list: cr(); out_ += "<dl>\n"; break;
      case BlockKind::definition_term:
        cr();
        out_ += "<dt>";
        runs(b);
        break;
      case BlockKind::definition_description: cr(); out_ += "<dd>"; break;
    }
  }

  void close(Index i) {
    const Block& b = doc_.blocks[i];
    switch (b.kind) {
      case BlockKind::block_quote: cr(); out_ += "</blockquote>\n"; break;
      case BlockKind::list: out_ += b.ordered ? "</ol>\n" : "</ul>\n"; break;
      case BlockKind::list_item: out_ += "</li>\n"; break;
      case BlockKind::heading: out_ += "</h" + std::to_string(b.level) + ">\n"; break;
      case BlockKind::paragraph: {
        if (tight_paragraph(b)) break;
        const Block* parent = parent_of(b);
        // Equal ends mean that this paragraph is the last thing in the note, so the back links go
        // inside it, before </p>. Otherwise they are written when the definition itself closes.
        if (parent != nullptr && parent->kind == BlockKind::footnote_definition && b.end == parent->end) {
          out_ += ' ';
          backrefs(*parent);
        }
        out_ += "</p>\n";
        break;
      }
      case BlockKind::table:
        if (in_body_) {
          cr();
          out_ += "</tbody>";
          cr();
        }
        in_body_ = false;
        cr();
        out_ += "</table>";
        cr();
        break;
      case BlockKind::table_row: {
        // A short row's missing cells are written empty, as cmark-gfm's
        // own HTML has them.
        const Block& table = doc_.blocks[b.parent];
        // column_ now equals the number of cells written. In a table of three columns, a row with
        // one cell arrives here with 1 and gets two empty cells, each with its own column's
        // alignment.
        for (; column_ < table.alignments.end - table.alignments.begin; ++column_) {
          open_cell(b.header, table);
          out_ += b.header ? "</th>" : "</td>";
        }
        cr();
        out_ += "</tr>";
        if (b.header) {
          cr();
          out_ += "</thead>";
        }
        break;
      }
      case BlockKind::table_cell:
        out_ += header_cell(b) ? "</th>" : "</td>";
        // Advanced only after the cell is finished, because open_cell() reads column_ to find the
        // alignment.
        ++column_;
        break;
      case BlockKind::footnote_definition:
        if (backrefs(b)) out_ += '\n';
        out_ += "</li>\n";
        break;
      case BlockKind::definition_list: out_ += "</dl>\n"; break;
      case BlockKind::definition_term: out_ += "</dt>\n"; break;
      case BlockKind::definition_description: out_ += "</dd>\n"; break;
      default: break;
    }
  }

  void code_block(const Block& b) {
    cr();
    const std::string_view info = slice(b.info);
    if (info.empty()) {
      out_ += "<pre><code>";
    } else {
      out_ += "<pre><code class=\"language-";
      // Only the first word names the language: "cpp numbered" gives language-cpp. With no
      // whitespace, find_first_of returns npos and substr takes the whole string.
      escape_html(out_, info.substr(0, info.find_first_of(" \t\n\v\f\r")));
      out_ += "\">";
    }
    escape_html(out_, slice(b.literal));
    out_ += "</code></pre>\n";
  }

  bool header_cell(const Block& cell) const { return doc_.blocks[cell.parent].header; }

  void table_cell(const Block& b) {
    // The cell's parent is its row, and the row's parent is the table that owns the alignments.
    open_cell(header_cell(b), doc_.blocks[doc_.blocks[b.parent].parent]);
    runs(b);
  }

  // A cell's opening tag, with its column's alignment.
  void open_cell(bool header, const Block& table) {
    cr();
    out_ += header ? "<th" : "<td";
    // Alignments of all tables share one array, and each table owns a range of it. The check
    // against the end keeps a cell beyond the last column from taking another table's alignment;
    // it gets no attribute.
    const Index a = table.alignments.begin + column_;
    if (a < table.alignments.end) {
      switch (doc_.alignments[a]) {
        case Align::left: out_ += " align=\"left\""; break;
        case Align::center: out_ += " align=\"center\""; break;
        case Align::right: out_ += " align=\"right\""; break;
        case Align::none: break;
      }
    }
    out_ += '>';
  }

  // The way back from a note to each reference, written once per note: at
  // the end of its last paragraph, or after its last block otherwise.
  bool backrefs(const Block& note) {
    // For the first note the counts are 0 and 1, so the links are written and both become 1. A
    // second call for that note, from closing its definition, then returns false, which also tells
    // close() not to add a newline.
    if (backrefs_written_ >= footnotes_) return false;
    backrefs_written_ = footnotes_;
    const std::string m = std::to_string(footnotes_);
    out_ += "<a href=\"#fnref-";
    escape_href(out_, slice(note.footnote_label));
    out_ += "\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"" + m +
            "\" aria-label=\"Back to reference " + m + "\">\u21a9</a>";
    // The first reference has no suffix. A note with three references links to its label alone,
    // then to the label with -2 and -3, matching the ids that run() gives footnote references.
    for (std::uint32_t r = 2; r <= note.references; ++r) {
      const std::string n = std::to_string(r);
      out_ += " <a href=\"#fnref-";
      escape_href(out_, slice(note.footnote_label));
      out_ += "-" + n + "\" class=\"footnote-backref\" data-footnote-backref data-footnote-backref-idx=\"" + m +
              "-" + n + "\" aria-label=\"Back to reference " + m + "-" + n + "\">\u21a9<sup class=\"footnote-ref\">" +
              n + "</sup></a>";
    }
    return true;
  }

  // --- inline runs -------------------------------------------------------

  static std::vector<Tag> tags_of(const Run& r) {
    std::vector<Tag> tags;
    // An image uses link for its own source, so the link wrapped around it is kept in outer_link.
    if (r.style & style_link) tags.push_back({TagKind::link, r.kind == RunKind::image ? r.outer_link : r.link});
    if (r.style & style_strikethrough) tags.push_back({TagKind::strikethrough});
    if (r.style & style_emphasis) tags.push_back({TagKind::emphasis});
    if (r.style & style_strong) tags.push_back({TagKind::strong});
    return tags;
  }

  static bool has(const std::vector<Tag>& tags, const Tag& t) {
    return std::find(tags.begin(), tags.end(), t) != tags.end();
  }

  void open_tag(const Tag& t) {
    switch (t.kind) {
      case TagKind::link: {
        const Link& link = doc_.links[t.link];
        out_ += "<a href=\"";
        escape_href(out_, slice(link.destination));
        // The destination's closing quote is left to whatever follows: either the start of the
        // title attribute or the end of the tag.
        if (!link.title.empty()) {
          out_ += "\" title=\"";
          escape_html(out_, slice(link.title));
        }
        out_ += "\">";
        break;
      }
      case TagKind::strikethrough: out_ += "<del>"; break;
      case TagKind::emphasis: out_ += "<em>"; break;
      case TagKind::strong: out_ += "<strong>"; break;
    }
  }

  void close_tag(const Tag& t) {
    switch (t.kind) {
      case TagKind::link: out_ += "</a>"; break;
      case TagKind::strikethrough: out_ += "</del>"; break;
      case TagKind::emphasis: out_ += "</em>"; break;
      case TagKind::strong: out_ += "</strong>"; break;
    }
  }

  // Opens and closes tags between neighbouring runs so that they always nest, keeping open
  // whatever the next run can share.
  void runs(const Block& b) {
    const Index first = b.runs_begin;
    const Index count = b.runs_end - b.runs_begin;
    // How many runs, from each one on, every tag it wears lasts.
    std::vector<std::array<Index, 4>> lasts(count + 1, std::array<Index, 4>{});
    std::vector<std::vector<Tag>> tags(count);
    for (Index i = 0; i < count; ++i) tags[i] = tags_of(doc_.runs[first + i]);
    // Goes backwards because each length builds on that of the following run. If three runs in a
    // row are strong, their entries are 3, 2 and 1.
    for (Index i = count; i-- > 0;) {
      for (const Tag& t : tags[i]) {
        const auto k = static_cast<std::size_t>(t.kind);
        const bool next_has = i + 1 < count && has(tags[i + 1], t);
        lasts[i][k] = 1 + (next_has ? lasts[i + 1][k] : 0);
      }
    }

    std::vector<Tag> open;
    for (Index i = 0; i < count; ++i) {
      const std::vector<Tag>& want = tags[i];
      // Tags can only close from the inside out, so the first open tag that is no longer wanted
      // takes all those inside it along. With emphasis open around strong and a run that wants
      // only strong, both close and strong is opened again as a fresh tag.
      std::size_t keep = 0;
      while (keep < open.size() && has(want, open[keep])) ++keep;
      while (open.size() > keep) {
        close_tag(open.back());
        open.pop_back();
      }
      std::vector<Tag> fresh;
      for (const Tag& t : want)
        if (!has(open, t)) fresh.push_back(t);
      // If this run is emphasis and strong and the next is strong alone, the lengths are 1 and 2,
      // so strong goes outside and need not be reopened. The sort must be stable, since ties keep
      // the order from tags_of().
      std::stable_sort(fresh.begin(), fresh.end(), [&](const Tag& x, const Tag& y) {
        return lasts[i][static_cast<std::size_t>(x.kind)] > lasts[i][static_cast<std::size_t>(y.kind)];
      });
      for (const Tag& t : fresh) {
        open_tag(t);
        open.push_back(t);
      }
      run(doc_.runs[first + i]);
    }
    while (!open.empty()) {
      close_tag(open.back());
      open.pop_back();
    }
  }

  void run(const Run& r) {
    switch (r.kind) {
      case RunKind::text:
        // Code is not among the tags: it is written innermost, and each code run gets an element
        // of its own.
        if (r.style & style_code) {
          out_ += "<code>";
          escape_html(out_, slice(r.text));
          out_ += "</code>";
        } else {
          escape_html(out_, slice(r.text));
        }
        break;
      case RunKind::soft_break: out_ += '\n'; break;
      case RunKind::hard_break: out_ += "<br />\n"; break;
      // Raw HTML is copied as it stands; escaping it would show the markup as text.
      case RunKind::html_inline: out_ += slice(r.text); break;
      case RunKind::image: {
        const Link& image = doc_.links[r.link];
        out_ += "<img src=\"";
        escape_href(out_, slice(image.destination));
        out_ += "\" alt=\"";
        escape_html(out_, slice(r.text));
        if (!image.title.empty()) {
          out_ += "\" title=\"";
          escape_html(out_, slice(image.title));
        }
        out_ += "\" />";
        break;
      }
      case RunKind::footnote_ref:
        out_ += "<sup class=\"footnote-ref\"><a href=\"#fn-";
        escape_href(out_, slice(r.text));
        out_ += "\" id=\"fnref-";
        escape_href(out_, slice(r.text));
        if (r.ordinal > 1) out_ += "-" + std::to_string(r.ordinal);
        out_ += "\" data-footnote-ref>" + std::to_string(r.footnote_number) + "</a></sup>";
        break;
    }
  }

  // Held by reference, so the document must outlive the printer.
  const Document& doc_;
  std::string out_;
  bool in_body_ = false;
  // Cells finished so far in the current row, which is also the index of the next column.
  Index column_ = 0;
  Index footnotes_ = 0;
  // The number of the last note whose back links are written; it trails footnotes_ while the
  // current note still lacks them.
  Index backrefs_written_ = 0;
};

}  // namespace

std::string to_html(const Document& doc) { return Printer(doc).print(); }

}  // namespace markdown
