#pragma once
// The 32 named layers (content/Settings/Layers.json, over the built-in names) and masks.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerTable {
  LayerTable();
  std::array<std::string, 32> names;
};

namespace LayerMask {
inline constexpr int32_t Everything = -1;
inline constexpr int32_t Nothing = 0;
// -1 when no layer has that name.
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
int32_t GetMask(std::initializer_list<std::string_view> names);
// Replaces the table (the runtime loads content/Settings/Layers.json at start).
void SetLayerName(int layer, std::string name);
}  // namespace LayerMask

}  // namespace engine
