#pragma once
// The map picture: a level map seen from straight above, drawn in software (no window
// needed), with its points marked: the player start (green, S), the win point (gold, W),
// the end point (blue, X), every enemy with its kind letter, facing and patrol path,
// security cameras with their sweep, and camera-turn corridors. The far end of the level
// is at the top, as on the phone.
//
// Run it as `mapshot N out.png` or `parasite --mapshot N out.png`.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace mapshot {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top first
};

// Draws an instantiated map (its root object) at `pixelsPerUnit`.
Image DrawMap(const engine::GameObject& mapRoot, float pixelsPerUnit);

struct ShotOptions {
  std::string contentDir;
  std::vector<std::string> generatedContentDirs;
  int level = 1;
  std::string outFile;
  float pixelsPerUnit = 10;
};

// Loads "Maps/Level <level>" in a runtime of its own, draws it and writes a PNG. False
// with the reason (the map is missing, the file cannot be written) in `error`.
bool WriteMapShot(const ShotOptions& options, std::string& error);

}  // namespace mapshot
