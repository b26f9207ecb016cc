/*
 * Translates between layer names, indexes 0 to 31 and bit masks through a table obtained from the
 * current runtime.
 */
#include "engine/core/layers.h"

#include "engine/core/runtime.h"

namespace engine {

LayerTable::LayerTable() {
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
}

namespace LayerMask {
namespace {
LayerTable& Table() { return Runtime::Current().Global<LayerTable>(); }
}  // namespace

int NameToLayer(std::string_view name) {
  auto& t = Table();
  // Slots without a name are skipped, so looking up an empty name gives -1.
  for (int i = 0; i < 32; ++i)
    if (!t.names[size_t(i)].empty() && t.names[size_t(i)] == name) return i;
  return -1;
}

std::string LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return "";
  return Table().names[size_t(layer)];
}

int32_t GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    // Unknown names add no bit. With the built-in names, Water and UI give 16 + 32 = 48.
    if (l >= 0) mask |= 1u << l;
  }
  return int32_t(mask);
}

void SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) return;
  Table().names[size_t(layer)] = std::move(name);
}
}  // namespace LayerMask

}  // namespace engine
