#include "shell/presented_frame.h"

#include <imgui.h>

#include <cstdint>
#include <cstring>

namespace shell {
namespace {

class Record {
 public:
  explicit Record(std::vector<std::byte>& out) : out_(out) { out_.clear(); }

  void bytes(const void* data, std::size_t size) {
    const std::size_t at = out_.size();
    out_.resize(at + size);
    if (size > 0) std::memcpy(out_.data() + at, data, size);
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }

 private:
  std::vector<std::byte>& out_;
};

bool texture_work_pending(const ImDrawData& data) {
  if (!data.Textures) return false;
  for (const ImTextureData* texture : *data.Textures)
    if (texture->Status == ImTextureStatus_WantCreate || texture->Status == ImTextureStatus_WantUpdates ||
        texture->Status == ImTextureStatus_WantDestroy)
      return true;
  return false;
}

// Field by field: the structs' padding holds whatever was there before.
void record(const ImDrawData& data, Record& out) {
  out.value(data.DisplayPos);
  out.value(data.DisplaySize);
  out.value(data.FramebufferScale);
  out.value(data.CmdListsCount);
  for (const ImDrawList* list : data.CmdLists) {
    out.value(list->VtxBuffer.Size);
    out.value(list->IdxBuffer.Size);
    out.value(list->CmdBuffer.Size);
    static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32), "vertices have no padding");
    out.bytes(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    out.bytes(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      out.value(cmd.ClipRect);
      // A texture of Dear ImGui's own (the atlas) is known by its record:
      // it has no id before its first upload, which happens after the frame
      // that asks for it, and the frame after is the same picture. Its
      // uploads are pending work (see texture_work_pending).
      out.value(reinterpret_cast<std::uintptr_t>(cmd.TexRef._TexData));
      out.value(cmd.TexRef._TexData != nullptr ? ImTextureID_Invalid : cmd.TexRef.GetTexID());
      out.value(cmd.VtxOffset);
      out.value(cmd.IdxOffset);
      out.value(cmd.ElemCount);
      out.value(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
      out.value(reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
    }
  }
}

}  // namespace

bool PresentedFrame::changed(const ImDrawData& data) {
  Record out(next_);
  record(data, out);
  const bool same = known_ && next_ == shown_ && !texture_work_pending(data);
  if (same) return false;
  shown_.swap(next_);
  known_ = true;
  return true;
}

}  // namespace shell
