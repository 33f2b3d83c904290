// The viewer's window as ATK objects, read in process as the bridge reads
// them: roles, names, where each part is on the screen, and the buttons'
// actions doing what a click does, in the next frame.
#include <gtest/gtest.h>

#include <atk/atk.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "access/service.h"
#include "app/barra_inferior.h"
#include "support/app_fixture.h"

namespace {

// Where the fixture's window is: away from the corner, two pixels a point.
constexpr shell::ScreenPlace lugar{100, 50, 2.0f};

// An object from its parent, with the reference the caller owns.
struct Objeto {
  AtkObject* atk = nullptr;
  explicit Objeto(AtkObject* objeto) : atk(objeto) {}
  Objeto(const Objeto&) = delete;
  ~Objeto() {
    if (atk) g_object_unref(atk);
  }
  Objeto filho(int indice) const { return Objeto(atk_object_ref_accessible_child(atk, indice)); }
  std::string nome() const { return atk_object_get_name(atk); }
  AtkRole papel() const { return atk_object_get_role(atk); }
};

class Acessibilidade : public AppFixture {
 protected:
  void SetUp() override {
    // Read here, in process: never through the bus of the desktop the
    // tests may run on.
    setenv("NO_AT_BRIDGE", "1", 1);
    h.creation().place_on_screen = [] { return lugar; };
  }

  Objeto janela() const { return Objeto(ATK_OBJECT(g_object_ref(app->acessibilidade->root()))).filho(0); }
  Objeto barra() const { return janela().filho(1); }
};

TEST_F(Acessibilidade, TheRootIsTheApplicationWithTheWindowAsItsOneChild) {
  open("# Olá\n");
  AtkObject* raiz = app->acessibilidade->root();
  EXPECT_EQ(atk_get_root(), raiz);
  EXPECT_STREQ(atk_get_toolkit_name(), "orvalen");
  EXPECT_EQ(atk_object_get_role(raiz), ATK_ROLE_APPLICATION);
  EXPECT_EQ(atk_object_get_n_accessible_children(raiz), 1);
  const Objeto frame = janela();
  EXPECT_EQ(frame.papel(), ATK_ROLE_FRAME);
  EXPECT_EQ(frame.nome(), "Leitor de README - orvalen");
  EXPECT_EQ(atk_object_get_parent(frame.atk), raiz);
  EXPECT_EQ(atk_object_get_n_accessible_children(frame.atk), 3);  // the document, the bar, the find field
  // Made once, kept: a client asking twice gets the same object.
  const Objeto outra = Objeto(ATK_OBJECT(g_object_ref(raiz))).filho(0);
  EXPECT_EQ(outra.atk, frame.atk);
}

void contar(AtkObject*, gpointer vezes) { ++*static_cast<int*>(vezes); }

TEST_F(Acessibilidade, TheFrameIsActiveWhileTheWindowHasTheKeyboardAndSaysWhenThatChanges) {
  bool ativa = true;
  h.creation().place_on_screen = [&ativa] {
    shell::ScreenPlace sitio = lugar;
    sitio.active = ativa;
    return sitio;
  };
  open("# Olá\n");
  const Objeto moldura = janela();
  EXPECT_TRUE(ATK_IS_WINDOW(moldura.atk));
  int ativacoes = 0, desativacoes = 0;
  g_signal_connect(moldura.atk, "activate", G_CALLBACK(contar), &ativacoes);
  g_signal_connect(moldura.atk, "deactivate", G_CALLBACK(contar), &desativacoes);
  const auto ativo = [&] {
    AtkStateSet* estados = atk_object_ref_state_set(moldura.atk);
    const bool sim = atk_state_set_contains_state(estados, ATK_STATE_ACTIVE);
    g_object_unref(estados);
    return sim;
  };
  EXPECT_TRUE(ativo());
  ativa = false;
  frame();
  EXPECT_FALSE(ativo());
  ativa = true;
  frame();
  frame();
  EXPECT_TRUE(ativo());
  EXPECT_EQ(std::pair(ativacoes, desativacoes), std::pair(1, 1)) << "once each way, not every frame";
}

TEST_F(Acessibilidade, TheDocumentIsReadOnlyAndManagesItsDescendants) {
  open("# Olá\n");
  const Objeto documento = janela().filho(0);
  EXPECT_EQ(documento.papel(), ATK_ROLE_DOCUMENT_FRAME);
  EXPECT_EQ(atk_object_get_index_in_parent(documento.atk), 0);
  AtkStateSet* estados = atk_object_ref_state_set(documento.atk);
  for (AtkStateType estado : {ATK_STATE_READ_ONLY, ATK_STATE_MANAGES_DESCENDANTS, ATK_STATE_SHOWING})
    EXPECT_TRUE(atk_state_set_contains_state(estados, estado)) << atk_state_type_get_name(estado);
  g_object_unref(estados);
}

// The showing state's changes, as a client hears them.
void ao_mudar_estado(AtkObject*, gchar* estado, gboolean ligado, gpointer mudancas) {
  if (std::string(estado) == "showing") static_cast<std::vector<bool>*>(mudancas)->push_back(ligado);
}

bool tem_estado(const Objeto& objeto, AtkStateType estado) {
  AtkStateSet* estados = atk_object_ref_state_set(objeto.atk);
  const bool sim = atk_state_set_contains_state(estados, estado);
  g_object_unref(estados);
  return sim;
}
bool mostrado(const Objeto& objeto) { return tem_estado(objeto, ATK_STATE_SHOWING); }
bool focado(const Objeto& objeto) { return tem_estado(objeto, ATK_STATE_FOCUSED); }

TEST_F(Acessibilidade, BlocksInViewAreShowingWhereTheyAreDrawnAndFollowTheScroll) {
  std::string readme = "# Topo\n\n| um | dois |\n|---|---|\n| a | b |\n\n";
  for (int i = 0; i < 300; ++i) readme += "Par\u00E1grafo " + std::to_string(i) + ".\n\n";
  open(readme + "# Fundo\n");
  const Objeto documento = janela().filho(0);
  const Objeto topo = documento.filho(0);
  const Objeto fundo = documento.filho(atk_object_get_n_accessible_children(documento.atk) - 1);
  EXPECT_TRUE(mostrado(topo));
  EXPECT_FALSE(mostrado(fundo));
  // A table's rows and cells too: a screen reader reads a row's cells
  // that show.
  const Objeto tabela = documento.filho(1);
  ASSERT_EQ(tabela.papel(), ATK_ROLE_TABLE);
  for (int linha = 0; linha < 2; ++linha)
    for (int coluna = 0; coluna < 2; ++coluna)
      EXPECT_TRUE(mostrado(tabela.filho(linha).filho(coluna))) << "cell " << linha << ", " << coluna;
  // Each cell across its column, holding its words: a magnifier follows it.
  gint xa = 0, xb = 0, ya = 0, largura_a = 0, largura_b = 0, altura_a = 0;
  atk_component_get_extents(ATK_COMPONENT(tabela.filho(1).filho(0).atk), &xa, &ya, &largura_a, &altura_a,
                            ATK_XY_WINDOW);
  atk_component_get_extents(ATK_COMPONENT(tabela.filho(1).filho(1).atk), &xb, &ya, &largura_b, &altura_a,
                            ATK_XY_WINDOW);
  const auto px = [](float pt) { return static_cast<gint>(std::lround(pt * lugar.px_per_pt)); };
  const ui::TracedItem& a = item("md_text", "a");
  const ui::TracedItem& b = item("md_text", "b");
  EXPECT_LE(xa, px(a.min.x));
  EXPECT_GE(xa + largura_a, px(a.max.x));
  EXPECT_LE(xa + largura_a, xb + 1) << "the first cell reaches into the second";
  EXPECT_LE(xb, px(b.min.x));
  EXPECT_GE(xb + largura_b, px(b.max.x));
  gint x = 0, y = 0, largura = 0, altura = 0;
  atk_component_get_extents(ATK_COMPONENT(topo.atk), &x, &y, &largura, &altura, ATK_XY_WINDOW);
  const ui::TracedItem& titulo = item("md_text", "Topo");
  EXPECT_LE(y, static_cast<gint>(std::lround(titulo.min.y * lugar.px_per_pt)));
  EXPECT_GE(y + altura, static_cast<gint>(std::lround(titulo.max.y * lugar.px_per_pt)));
  // Told as it changes: a client keeps the states it was told.
  std::vector<bool> do_topo, do_fundo;
  g_signal_connect(topo.atk, "state-change", G_CALLBACK(ao_mudar_estado), &do_topo);
  g_signal_connect(fundo.atk, "state-change", G_CALLBACK(ao_mudar_estado), &do_fundo);
  press(ImGuiKey_End);
  EXPECT_FALSE(mostrado(topo));
  EXPECT_TRUE(mostrado(fundo));
  EXPECT_EQ(do_topo, std::vector<bool>{false});
  EXPECT_EQ(do_fundo, std::vector<bool>{true});
  frame();
  EXPECT_EQ(do_topo.size() + do_fundo.size(), 2u) << "a frame that moves nothing tells nothing";
}

TEST_F(Acessibilidade, TheBarHoldsItsTextsAsLabelsAndItsButtonsNamedByTheirTooltips) {
  open("um dois três\n");
  const Objeto estado = barra();
  EXPECT_EQ(estado.papel(), ATK_ROLE_STATUSBAR);
  const std::vector<std::pair<AtkRole, std::string>> esperado{
      {ATK_ROLE_LABEL, "README.md"},
      {ATK_ROLE_LABEL, readme_path.string()},
      {ATK_ROLE_LABEL, linha_de_estatisticas(app->estatisticas)},
      {ATK_ROLE_PUSH_BUTTON, "Recarregar README.md (F5)"},
      {ATK_ROLE_PUSH_BUTTON, "Alternar Tema Claro/Escuro"},
  };
  std::vector<std::pair<AtkRole, std::string>> visto;
  for (int i = 0; i < atk_object_get_n_accessible_children(estado.atk); ++i) {
    const Objeto parte = estado.filho(i);
    visto.emplace_back(parte.papel(), parte.nome());
  }
  EXPECT_EQ(visto, esperado);
  // The file name's tooltip is the key list: a screen reader hears it too.
  EXPECT_NE(std::string(atk_object_get_description(estado.filho(0).atk)).find("F5  recarregar"), std::string::npos);
}

struct CaixaCase {
  const char* name;
  AtkCoordType coordenadas;
  int x0_px, y0_px;  // added to the drawn box, in pixels
};
void PrintTo(const CaixaCase& c, std::ostream* out) { *out << c.name; }

class AcessibilidadeCaixas : public Acessibilidade, public testing::WithParamInterface<CaixaCase> {};

TEST_P(AcessibilidadeCaixas, AreTheDrawnBoxesInPixels) {
  open("a\n");
  const ui::TracedItem& botao = item("button", "\u21BB");
  const ui::TracedItem& painel = item("panel", "barra_inferior");
  gint x = 0, y = 0, largura = 0, altura = 0;
  atk_component_get_extents(ATK_COMPONENT(barra().filho(3).atk), &x, &y, &largura, &altura, GetParam().coordenadas);
  const auto px = [](float pt) { return static_cast<gint>(std::lround(pt * lugar.px_per_pt)); };
  const bool do_pai = GetParam().coordenadas == ATK_XY_PARENT;
  EXPECT_EQ(x, GetParam().x0_px + px(botao.min.x) - (do_pai ? px(painel.min.x) : 0));
  EXPECT_EQ(y, GetParam().y0_px + px(botao.min.y) - (do_pai ? px(painel.min.y) : 0));
  EXPECT_EQ(largura, px(botao.max.x - botao.min.x));
  EXPECT_EQ(altura, px(botao.max.y - botao.min.y));
}

INSTANTIATE_TEST_SUITE_P(, AcessibilidadeCaixas,
                         testing::Values(CaixaCase{"Screen", ATK_XY_SCREEN, lugar.x_px, lugar.y_px},
                                         CaixaCase{"Window", ATK_XY_WINDOW, 0, 0},
                                         CaixaCase{"Parent", ATK_XY_PARENT, 0, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The counts label's name changes, as a client hears them.
void ao_mudar_nome(AtkObject* objeto, AtkPropertyValues* valores, gpointer nomes) {
  if (std::string(valores->property_name) == "accessible-name")
    static_cast<std::vector<std::string>*>(nomes)->push_back(atk_object_get_name(objeto));
}

TEST_F(Acessibilidade, ReloadActionReadsTheFileAgainInTheNextFrameAndRenamesTheCounts) {
  open("um\n");
  const Objeto contagens = barra().filho(2);
  const Objeto recarregar = barra().filho(3);
  std::vector<std::string> nomes;
  g_signal_connect(contagens.atk, "property-change", G_CALLBACK(ao_mudar_nome), &nomes);
  ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(recarregar.atk)), 1);
  EXPECT_STREQ(atk_action_get_name(ATK_ACTION(recarregar.atk), 0), "click");

  dir.write("README.md", "um dois três quatro\n");
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(recarregar.atk), 0));
  // Asked while the bridge dispatches, between frames: nothing yet.
  EXPECT_EQ(contagens.nome(), "1 palavras \u00B7 3 caracteres \u00B7 1 linhas");
  frame();
  EXPECT_EQ(app->conteudo, "um dois três quatro\n");
  EXPECT_EQ(nomes, std::vector<std::string>{"4 palavras \u00B7 20 caracteres \u00B7 1 linhas"});
  EXPECT_EQ(contagens.nome(), nomes.back());
  // Announced once: a frame that changes nothing says nothing.
  frame();
  EXPECT_EQ(nomes.size(), 1u);
}

// The theme button's description changes, as a client hears it.
void ao_mudar_descricao(AtkObject* objeto, AtkPropertyValues* valores, gpointer descricoes) {
  if (std::string(valores->property_name) == "accessible-description")
    static_cast<std::vector<std::string>*>(descricoes)->push_back(atk_object_get_description(objeto));
}

TEST_F(Acessibilidade, ThemeActionSwitchesThePaletteAsAClickDoesAndSaysWhichIsInForce) {
  open("a\n");
  const Objeto tema = barra().filho(4);
  std::vector<std::string> descricoes;
  g_signal_connect(tema.atk, "property-change", G_CALLBACK(ao_mudar_descricao), &descricoes);
  ASSERT_TRUE(app->tema_escuro);
  EXPECT_STREQ(atk_object_get_description(tema.atk), "Tema escuro");
  ASSERT_TRUE(atk_action_do_action(ATK_ACTION(tema.atk), 0));
  frame();
  EXPECT_FALSE(app->tema_escuro);
  EXPECT_NE(find("button", "\U0001F319"), nullptr) << "the button does not show the moon";
  press(ImGuiKey_Tab, ImGuiMod_Shift);  // a click with the keyboard: the focus on the theme button
  press(ImGuiKey_Space);
  EXPECT_TRUE(app->tema_escuro);
  EXPECT_EQ(descricoes, (std::vector<std::string>{"Tema claro", "Tema escuro"}));
}

// Ctrl+F's field: an entry named for what it does, with the query as its
// text and the count as its description, focused while it has the keyboard.
TEST_F(Acessibilidade, TheFindFieldIsAnEntryFocusedWhileItHasTheKeyboard) {
  open("um gato, dois gatos\n");
  const Objeto campo = janela().filho(2);
  EXPECT_EQ(campo.papel(), ATK_ROLE_ENTRY);
  EXPECT_EQ(campo.nome(), "Procurar");
  EXPECT_FALSE(mostrado(campo));
  std::vector<std::string> descricoes;
  g_signal_connect(campo.atk, "property-change", G_CALLBACK(ao_mudar_descricao), &descricoes);
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  h.type("gato");
  frame();
  frame();
  EXPECT_TRUE(mostrado(campo));
  EXPECT_TRUE(focado(campo));
  gchar* texto = atk_text_get_text(ATK_TEXT(campo.atk), 0, -1);
  EXPECT_STREQ(texto, "gato");
  g_free(texto);
  EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(campo.atk)), 4);
  ASSERT_FALSE(descricoes.empty());
  EXPECT_EQ(descricoes.back(), "1 de 2");
  press(ImGuiKey_Escape);
  EXPECT_FALSE(mostrado(campo));
  EXPECT_FALSE(focado(campo));
}

TEST_F(Acessibilidade, OnlyAWindowGetsATree) {
  h.creation().place_on_screen = nullptr;
  open("a\n");
  EXPECT_EQ(app->acessibilidade, nullptr);
  EXPECT_EQ(app->loop_hook(), nullptr);
}

}  // namespace
