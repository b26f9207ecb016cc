// mapshot: writes a top-down picture of a level map (see tools/mapshot/map_shot.h).
//
//   mapshot [--content DIR] [--generated DIR]... [--scale PX] LEVEL OUT.png
//
// Defaults: the source tree's content/, this build's compiled maps, 10 pixels per unit.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/mapshot/map_shot.h"

namespace {
int Usage() {
  std::cerr << "usage: mapshot [--content DIR] [--generated DIR]... [--scale PX] LEVEL OUT.png\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  mapshot::ShotOptions options;
  options.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  bool generatedGiven = false;
  std::string level;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--content" && hasValue) {
      options.contentDir = argv[++i];
    } else if (a == "--generated" && hasValue) {
      if (!generatedGiven) options.generatedContentDirs.clear();
      generatedGiven = true;
      options.generatedContentDirs.push_back(argv[++i]);
    } else if (a == "--scale" && hasValue) {
      char* end = nullptr;
      options.pixelsPerUnit = std::strtof(argv[++i], &end);
      if (*end != '\0' || !(options.pixelsPerUnit >= 1 && options.pixelsPerUnit <= 64)) {
        std::cerr << "mapshot: --scale takes 1 to 64 pixels per world unit\n";
        return 2;
      }
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else if (level.empty()) {
      level = a;
    } else if (options.outFile.empty()) {
      options.outFile = a;
    } else {
      return Usage();
    }
  }
  if (level.empty() || options.outFile.empty()) return Usage();
  char* end = nullptr;
  long n = std::strtol(level.c_str(), &end, 10);
  if (*end != '\0' || n < 1 || n > 100000) {
    std::cerr << "mapshot: the level is a number from 1, got '" << level << "'\n";
    return 2;
  }
  options.level = int(n);
  if (!generatedGiven)
    options.generatedContentDirs = {std::string(PARASITE_BINARY_DIR) + "/content"};
  std::string error;
  if (!mapshot::WriteMapShot(options, error)) {
    std::cerr << "mapshot: " << error << "\n";
    return 1;
  }
  std::cout << "mapshot: level " << n << " drawn to " << options.outFile << "\n";
  return 0;
}
