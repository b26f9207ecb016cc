#pragma once
// The level checker: loads the map of every level record, reports every content error
// the engine logs while building it (each names the file and the object), builds the
// map's navigation mesh and checks that the player can walk from its start to the win
// point and on to the end point (to the boss on boss levels), to every key and every
// coin, with complete paths. It also checks the map against the catalogues: the enemy kinds it
// places have character records, and it has a boss exactly when its level record says
// it is a boss level.
//
// Run it as `levelcheck` or `parasite --check-levels`; ctest runs it over every map.

#include <iosfwd>
#include <string>
#include <vector>

namespace levelcheck {

struct CheckOptions {
  std::string contentDir;
  std::vector<std::string> generatedContentDirs;
  // Levels to check (1-based); empty: every record of the level catalogue.
  std::vector<int> levels;
};

struct LevelReport {
  int level = 0;
  std::string map;                  // "Maps/Level 3"
  std::vector<std::string> errors;  // each a full sentence naming the map
  std::vector<std::string> notes;   // walking distances, mesh size
  bool ok() const { return errors.empty(); }
};

struct CheckReport {
  std::vector<std::string> errors;  // not tied to one map (catalogue, stray maps)
  std::vector<LevelReport> levels;
  int failures() const;
};

CheckReport CheckLevels(const CheckOptions& options);

// Checks, prints one line per map (and one per problem) to `out`, and returns the exit
// status: 0 when every map passed, 1 otherwise.
int RunLevelCheck(const CheckOptions& options, std::ostream& out);

}  // namespace levelcheck
