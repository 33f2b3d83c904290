// The viewer as a screen reader sees it: the window is a frame named by its
// title, holding the document panel, the bar, whose texts are labels and
// whose two buttons do what a click does, and the find field. Each part is
// where the last frame drew it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/barra_procura.h"
#include "shell/app.h"
#include "ui/area.h"
#include "ui/context.h"

class MdApp;
namespace accessibility { class Service; }

inline constexpr char titulo_da_janela[] = "Leitor de README - orvalen";

// One text or button of the bar as the last frame showed it.
struct ParteDaBarra {
  std::optional<ui::Area> caixa;  // nothing: not drawn, for want of room
  std::string texto;              // as shown, perhaps shortened
  std::string dica;               // its tooltip; empty: none
};

// Where the last frame put the window's parts, in points.
struct MostradoNoFrame {
  ui::Area janela, documento, barra;
  ParteDaBarra nome, caminho, contagens, recarregar, tema;
  ProcuraMostrada procura;
};

// The tree of the app's window. Its nodes read the app as it is when a
// client asks, so the app must outlive the returned object.
std::unique_ptr<accessibility::Service> nova_acessibilidade(MdApp& app, ui::Context& contexto,
                                                           std::function<shell::ScreenPlace()> lugar_no_ecra);
