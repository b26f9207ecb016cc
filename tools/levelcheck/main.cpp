// levelcheck: checks every level map (see tools/levelcheck/level_check.h).
//
//   levelcheck [--content DIR] [--generated DIR]... [--level N]...
//
// Defaults: the source tree's content/ and this build's compiled maps. Exit status 0 when
// every map passed, 1 when any did not, 2 for a bad command line.

#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/levelcheck/level_check.h"

int main(int argc, char** argv) {
  levelcheck::CheckOptions options;
  options.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  bool generatedGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--content" && hasValue) {
      options.contentDir = argv[++i];
    } else if (a == "--generated" && hasValue) {
      if (!generatedGiven) options.generatedContentDirs.clear();
      generatedGiven = true;
      options.generatedContentDirs.push_back(argv[++i]);
    } else if (a == "--level" && hasValue) {
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 100000) {
        std::cerr << "levelcheck: --level takes a level number from 1, got '" << argv[i] << "'\n";
        return 2;
      }
      options.levels.push_back(int(n));
    } else {
      std::cerr << "usage: levelcheck [--content DIR] [--generated DIR]... [--level N]...\n";
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  if (!generatedGiven)
    options.generatedContentDirs = {std::string(PARASITE_BINARY_DIR) + "/content"};
  return levelcheck::RunLevelCheck(options, std::cout);
}
