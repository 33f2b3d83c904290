#include "app/documento.h"

#include "ui/text.h"

void desenhar_documento(ui::Context& contexto, const ui::Area& area, std::string_view conteudo) {
  const ui::Style& estilo = contexto.style();
  const ui::FontId corpo = estilo.font_of(ui::text_style::body, ui::FontId{14.0f});
  ImFont* fonte = contexto.font(ui::FontFace{corpo.family});
  ImGui::PushFont(fonte, corpo.size);
  ImGui::PushStyleColor(ImGuiCol_Text, estilo.visuals.text_color().to_imgui());
  ImGui::PushTextWrapPos(area.max.x);
  ImGui::TextUnformatted(conteudo.data(), conteudo.data() + conteudo.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}
