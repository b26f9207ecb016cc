// levelcheck: checks every level map (see tools/levelcheck/level_check.h).
//
//   levelcheck [--content DIR] [--generated DIR]... [--level N]...
//
// Defaults: the source tree's content/ and this build's compiled maps. Exit status 0 when
// every map passed, 1 when any did not, 2 for a bad command line.

#include <iostream>
#include <string>

#include "tools/levelcheck/level_check.h"
#include "tools/tool_cli.h"

int main(int argc, char** argv) {
  levelcheck::CheckOptions options;
  options.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
  CLI::App cli{"levelcheck: checks every level map.", "levelcheck"};
  cli.add_option("--content", options.contentDir, "Content folder (default: the source tree's)");
  auto* generated = cli.add_option("--generated", options.generatedContentDirs,
                                   "Folder of compiled maps (repeatable; default: this build's)");
  cli.add_option("--level", options.levels, "Check only level N (repeatable)")
      ->check(CLI::Range(1, 100000));
  if (auto status = tools::ParseToolCommandLine(cli, argc, argv)) return *status;
  if (!*generated) options.generatedContentDirs = {std::string(PARASITE_BINARY_DIR) + "/content"};
  return levelcheck::RunLevelCheck(options, std::cout);
}
