#include "app/acessibilidade.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "access/service.h"
#include "app/barra_inferior.h"
#include "app/md_app.h"
#include "access/text.h"
#include "markdown/access/block_nodes.h"
#include "text/utf8.h"

namespace {

using Parte = ParteDaBarra MostradoNoFrame::*;

accessibility::Box caixa_de(const ui::Area& area) { return {area.min.x, area.min.y, area.width(), area.height()}; }

// A part of the bar, read as the last frame showed it.
class NoDaBarra : public accessibility::Node {
 public:
  NoDaBarra(const MdApp& app, Parte parte) : app_(app), parte_(parte) {}

  std::optional<accessibility::Box> box() const override {
    const std::optional<ui::Area>& caixa = parte().caixa;
    return caixa ? std::optional(caixa_de(*caixa)) : std::nullopt;
  }
  bool live() const override { return true; }

 protected:
  const ParteDaBarra& parte() const { return app_.mostrado.*parte_; }

 private:
  const MdApp& app_;
  Parte parte_;
};

// A text: named by what it shows; its tooltip, if any, says more.
class Rotulo : public NoDaBarra {
 public:
  using NoDaBarra::NoDaBarra;

  AtkRole role() const override { return ATK_ROLE_LABEL; }
  std::string name() const override { return parte().texto; }
  std::string description() const override { return parte().dica; }
};

// A button: named by its tooltip, for its face is one glyph; what it
// leaves in force, if it says, is its description (the theme button's
// changes with the theme, and a change is told).
class Botao : public NoDaBarra {
 public:
  Botao(const MdApp& app, Parte parte, std::function<void()> premir, std::function<std::string()> estado = {})
      : NoDaBarra(app, parte), premir_(std::move(premir)), estado_(std::move(estado)) {}

  AtkRole role() const override { return ATK_ROLE_PUSH_BUTTON; }
  std::string name() const override { return parte().dica; }
  std::string description() const override { return estado_ ? estado_() : std::string(); }
  std::vector<AtkStateType> states() const override { return {ATK_STATE_FOCUSABLE}; }
  std::vector<accessibility::Action> actions() const override { return {{"click", "Premir", premir_}}; }

 private:
  std::function<void()> premir_;
  std::function<std::string()> estado_;
};

// The find field's text as typed: one look, one line; where each of its
// characters is drawn is not known to it.
class TextoDaProcura : public accessibility::Text {
 public:
  explicit TextoDaProcura(const std::string& texto) : texto_(texto) {}

  std::string_view utf8() const override { return texto_; }
  int characters() const override { return offset_of(texto_.size()); }
  std::size_t byte_of(int offset) const override {
    std::size_t em = 0;
    for (int i = 0; i < offset && em < texto_.size(); ++i) text::utf8::decode(texto_, em);
    return em;
  }
  int offset_of(std::size_t byte) const override {
    int n = 0;
    for (std::size_t em = 0; em < byte && em < texto_.size(); ++n) text::utf8::decode(texto_, em);
    return n;
  }
  accessibility::Look look_at(int) const override { return {0, characters()}; }
  std::optional<accessibility::Box> range_box(int, int) const override { return std::nullopt; }
  int offset_at(float, float) const override { return -1; }
  std::pair<int, int> line_at(int) const override { return {0, characters()}; }

 private:
  const std::string& texto_;
};

// The find field, where the bar drew it while open: its text is the query,
// its description the count beside it ("3 de 17"), told as it changes.
class CampoDeProcura : public accessibility::Node {
 public:
  explicit CampoDeProcura(const MdApp& app) : app_(app), texto_(app.procura.texto) {}

  AtkRole role() const override { return ATK_ROLE_ENTRY; }
  std::string name() const override { return "Procurar"; }
  std::string description() const override { return app_.mostrado.procura.contagem; }
  std::optional<accessibility::Box> box() const override {
    const std::optional<ui::Area>& campo = app_.mostrado.procura.campo;
    return campo ? std::optional(caixa_de(*campo)) : std::nullopt;
  }
  std::vector<AtkStateType> states() const override {
    return {ATK_STATE_FOCUSABLE, ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE};
  }
  bool live() const override { return true; }
  const accessibility::Text* text() const override { return &texto_; }

 private:
  const MdApp& app_;
  TextoDaProcura texto_;
};

class Barra : public accessibility::Node {
 public:
  Barra(MdApp& app, ui::Context& contexto) : app_(app), contexto_(contexto) {}

  AtkRole role() const override { return ATK_ROLE_STATUSBAR; }
  std::string name() const override { return {}; }
  std::optional<accessibility::Box> box() const override { return caixa_de(app_.mostrado.barra); }
  // In reading order, as drawn from left to right.
  int child_count() const override { return 5; }
  std::unique_ptr<accessibility::Node> make_child(int indice) const override {
    MdApp& app = app_;
    ui::Context& contexto = contexto_;
    switch (indice) {
      case 0: return std::make_unique<Rotulo>(app, &MostradoNoFrame::nome);
      case 1: return std::make_unique<Rotulo>(app, &MostradoNoFrame::caminho);
      case 2: return std::make_unique<Rotulo>(app, &MostradoNoFrame::contagens);
      case 3: return std::make_unique<Botao>(app, &MostradoNoFrame::recarregar, [&app] { app.recarregar(); });
      case 4:
        return std::make_unique<Botao>(
            app, &MostradoNoFrame::tema, [&app, &contexto] { alternar_tema(app, contexto); },
            [&app] { return std::string(app.tema_escuro ? "Tema escuro" : "Tema claro"); });
      default: return nullptr;
    }
  }

 private:
  MdApp& app_;
  ui::Context& contexto_;
};

// The document's blocks are its children, made as a client reaches them;
// a client connecting to a long README must not walk them all, hence
// MANAGES_DESCENDANTS. Another document (a reload) makes it anew.
class Documento : public accessibility::Node {
 public:
  explicit Documento(MdApp& app)
      : app_(app), blocos_(markdown::shown_children(app.vista_markdown.document(), 0)),
        geracao_(app.vista_markdown.document_generation()) {}

  AtkRole role() const override { return ATK_ROLE_DOCUMENT_FRAME; }
  std::string name() const override { return app_.caminho.filename().string(); }
  std::vector<AtkStateType> states() const override {
    return {ATK_STATE_READ_ONLY, ATK_STATE_MANAGES_DESCENDANTS};
  }
  std::optional<accessibility::Box> box() const override { return caixa_de(app_.mostrado.documento); }
  bool live() const override { return true; }
  std::uint64_t generation() const override { return app_.vista_markdown.document_generation(); }
  int child_count() const override { return static_cast<int>(blocos_.size()); }
  std::unique_ptr<accessibility::Node> make_child(int indice) const override {
    // Made for the document it was made for alone: after a reload the
    // tree makes a new one before a client can ask again.
    if (indice < 0 || static_cast<std::size_t>(indice) >= blocos_.size() ||
        geracao_ != app_.vista_markdown.document_generation())
      return nullptr;
    return markdown::block_node(app_.vista_markdown, blocos_[static_cast<std::size_t>(indice)]);
  }

 private:
  MdApp& app_;
  std::vector<markdown::Index> blocos_;
  std::uint64_t geracao_;
};

class Janela : public accessibility::Node {
 public:
  Janela(MdApp& app, ui::Context& contexto) : app_(app), contexto_(contexto) {}

  AtkRole role() const override { return ATK_ROLE_FRAME; }
  std::string name() const override { return titulo_da_janela; }
  std::optional<accessibility::Box> box() const override { return caixa_de(app_.mostrado.janela); }
  // The document, the bar, the find field.
  int child_count() const override { return 3; }
  // The find field while it has the keyboard; else the bar's button, or the
  // document's link or copy button, that Tab took the focus to, else the
  // block the reader is at (the caret's, or the heading a key jumped to);
  // worked out again only when one of them moves.
  std::vector<int> focus_path() const override {
    markdown::View& vista = app_.vista_markdown;
    const markdown::Stop paragem = vista.key_focus().stop;
    const auto agora = std::tuple(app_.mostrado.procura.com_teclado, app_.foco_na_barra, paragem,
                                  vista.reading_block(), vista.document_generation());
    if (agora == visto_) return caminho_;
    visto_ = agora;
    if (app_.mostrado.procura.com_teclado) caminho_ = {2};
    else if (app_.foco_na_barra == FocoNaBarra::recarregar) caminho_ = {1, 3};
    else if (app_.foco_na_barra == FocoNaBarra::tema) caminho_ = {1, 4};
    else if (paragem.kind != markdown::Stop::none) caminho_ = markdown::path_to(vista, paragem);
    else caminho_ = markdown::path_to(vista.document(), vista.reading_block());
    if (!app_.mostrado.procura.com_teclado && app_.foco_na_barra == FocoNaBarra::nenhum && !caminho_.empty())
      caminho_.insert(caminho_.begin(), 0);
    return caminho_;
  }
  std::unique_ptr<accessibility::Node> make_child(int indice) const override {
    if (indice == 0) return std::make_unique<Documento>(app_);
    if (indice == 1) return std::make_unique<Barra>(app_, contexto_);
    if (indice == 2) return std::make_unique<CampoDeProcura>(app_);
    return nullptr;
  }

 private:
  MdApp& app_;
  ui::Context& contexto_;
  mutable std::tuple<bool, FocoNaBarra, markdown::Stop, markdown::Index, std::uint64_t> visto_{};
  mutable std::vector<int> caminho_;
};

}  // namespace

std::unique_ptr<accessibility::Service> nova_acessibilidade(MdApp& app, ui::Context& contexto,
                                                           std::function<shell::ScreenPlace()> lugar_no_ecra) {
  return std::make_unique<accessibility::Service>(
      "orvalen", [&app, &contexto] { return std::make_unique<Janela>(app, contexto); }, app.acordar,
      std::move(lugar_no_ecra));
}
