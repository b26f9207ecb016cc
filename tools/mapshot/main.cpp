// mapshot: writes a top-down picture of a level map (see tools/mapshot/map_shot.h).
//
//   mapshot [--content DIR] [--generated DIR]... [--scale PX] LEVEL OUT.png
//
// Defaults: the source tree's content/, this build's compiled maps, 10 pixels per unit.

#include <iostream>
#include <string>

#include "tools/mapshot/map_shot.h"
#include "tools/tool_cli.h"

int main(int argc, char** argv) {
  mapshot::ShotOptions options;
  options.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  CLI::App cli{"mapshot: writes a top-down picture of a level map.", "mapshot"};
  cli.add_option("--content", options.contentDir, "Content folder (default: the source tree's)");
  auto* generated = cli.add_option("--generated", options.generatedContentDirs,
                                   "Folder of compiled maps (repeatable; default: this build's)");
  cli.add_option("--scale", options.pixelsPerUnit, "Pixels per world unit")
      ->check(CLI::Range(1.0f, 64.0f))
      ->capture_default_str();
  cli.add_option("level", options.level, "Level number")->required()->check(CLI::Range(1, 100000));
  cli.add_option("out", options.outFile, "PNG file to write")->required();
  if (auto status = tools::ParseToolCommandLine(cli, argc, argv)) return *status;
  if (!*generated) options.generatedContentDirs = {std::string(PARASITE_BINARY_DIR) + "/content"};
  std::string error;
  if (!mapshot::WriteMapShot(options, error)) {
    std::cerr << "mapshot: " << error << "\n";
    return 1;
  }
  std::cout << "mapshot: level " << options.level << " drawn to " << options.outFile << "\n";
  return 0;
}
