#include "tools/levelcheck/level_check.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <string_view>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/character_database.h"
#include "game/core/data/level_database.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/boss.h"
#include "game/traps/key_object.h"

namespace levelcheck {

int CheckReport::failures() const {
  int n = errors.empty() ? 0 : 1;
  for (auto& l : levels) n += l.ok() ? 0 : 1;
  return n;
}

namespace {

engine::RuntimeOptions QuietRuntime(const CheckOptions& o) {
  engine::RuntimeOptions ro;
  ro.contentDir = o.contentDir;
  ro.generatedContentDirs = o.generatedContentDirs;
  ro.console = false;
  ro.headless = true;
  return ro;
}

std::string Format(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", double(v));
  return buf;
}

// Objects of the map with that tag, in document order (inactive ones too).
std::vector<engine::GameObject*> Tagged(const engine::GameObject& root, std::string_view tag) {
  std::vector<engine::GameObject*> out;
  root.VisitSubtree(true, [&](const engine::GameObject& go) {
    if (go.CompareTag(tag)) out.push_back(const_cast<engine::GameObject*>(&go));
    return false;
  });
  return out;
}

// The kind letter of "Enemy D" / "Boss U", or 0.
char KindLetter(const std::string& name, std::string_view prefix) {
  if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  char c = name.back();
  return c >= 'A' && c <= 'Z' ? c : 0;
}

class MapChecker {
 public:
  MapChecker(const CheckOptions& options, int level) : options_(options) {
    report_.level = level;
    report_.map = SpawnLevelManager::MapPath(level);
  }

  LevelReport Run() {
    engine::Runtime rt(QuietRuntime(options_));
    // Every error the engine logs while this map loads is a content error of this map.
    rt.logger().AddListener([this](engine::LogLevel level, const std::string& text) {
      if (level == engine::LogLevel::Error) Fail(text);
    });
    auto levels = rt.resources().LoadRecord<LevelDatabase>(LevelDatabase::kResourcePath);
    auto characters =
        rt.resources().LoadRecord<CharacterDatabase>(CharacterDatabase::kResourcePath);
    const LevelDataObject* record = levels ? levels->GetLevelDataObject(report_.level) : nullptr;

    engine::Scene& scene = rt.scenes().CreateScene("LevelCheck");
    rt.scenes().SetActiveScene(&scene);
    engine::TemplatePtr map = rt.resources().LoadTemplate(report_.map);
    if (!map) return report_;  // the loader logged why
    engine::GameObject* root = engine::Instantiate(*map, map->rootPosition(), map->rootRotation());
    if (!root) {
      Fail("the map could not be instantiated");
      return report_;
    }
    const bool bossLevel = record && record->fightBoss;
    CheckPieces(*root, characters.get(), bossLevel);

    engine::GameObject* navObject = engine::GameObject::Create("Navigation");
    surface_ = navObject->AddComponent<engine::NavMeshSurface>();
    // The Main scene's surface (content/Scenes/Main.json): the maps' 2-unit grid and the
    // agents' half-metre radius both fall on 50 cm voxels.
    surface_->cellSize = 0.5f;
    // Characters are not floor or walls: the enemies' bodies stay out of the mesh.
    surface_->layerMask = ~engine::LayerMask::GetMask({"Player", "Enemy"});
    if (!BuildMesh()) return report_;
    report_.notes.push_back(std::to_string(surface_->lastBuild().polygons) + " nav polygons");
    OpenLockedDoors(*root);
    CheckPaths(*root, bossLevel);
    rt.Shutdown();
    return report_;
  }

 private:
  void Fail(const std::string& what) { report_.errors.push_back(report_.map + ": " + what); }

  bool BuildMesh() {
    surface_->BuildNavMesh();
    if (surface_->hasData()) return true;
    Fail("no navigation mesh could be built over the map");
    return false;
  }

  bool Reachable(engine::Vector3 from, engine::Vector3 to) {
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path);
    return path.status == engine::NavMeshPathStatus::PathComplete;
  }

  // A locked door is reached when the floor just in front of it or just behind it is.
  bool DoorReachable(engine::Vector3 from, const engine::GameObject& door) {
    const engine::Transform& t = door.transform();
    for (float side : {-1.2f, 1.2f})
      if (Reachable(from, t.position() + t.forward() * side)) return true;
    return false;
  }

  // A locked door stays out of the game's mesh (its leaf is on a kinematic body, so that
  // guards can path through once it opens), but here it blocks the way until a key opens
  // it: every key found so far opens one door within reach, in any order (the states are
  // the sets of open doors, at most 2^n of them, each with its own mesh). The level is
  // sound when some order opens every door, each after a key; the rest of the checks then
  // walk the map with all of them open. Otherwise the keys and doors never reached are
  // named.
  void OpenLockedDoors(const engine::GameObject& root) {
    std::vector<LockDoorObject*> doors;
    std::vector<engine::NavMeshSource*> leaves;
    for (engine::GameObject* d : Tagged(root, "LockDoor")) {
      auto* lock = d->GetComponent<LockDoorObject>();
      auto* leaf = lock && lock->collider ? dynamic_cast<engine::BoxCollider*>(lock->collider.get())
                                          : nullptr;
      if (!leaf) {
        Fail("object '" + d->HierarchyPath() +
             "': a locked door needs a LockDoorObject with its blocking box collider");
        continue;
      }
      auto* source = leaf->gameObject().AddComponent<engine::NavMeshSource>();
      source->size = leaf->size();
      source->center = leaf->center();
      doors.push_back(lock);
      leaves.push_back(source);
    }
    const std::vector<engine::GameObject*> keys = Tagged(root, "Key");
    engine::Transform* start = Point(root, "PlayerStart");
    if (doors.empty() || !start) return;
    const engine::Vector3 from = start->position();
    const size_t n = doors.size(), all = (size_t(1) << n) - 1;
    auto open = [&](size_t set) {
      for (size_t i = 0; i < n; ++i) leaves[i]->SetEnabled(((set >> i) & 1) == 0);
      return BuildMesh();
    };
    std::vector<size_t> todo{0};
    std::set<size_t> seen{0};
    std::vector<bool> keyFound(keys.size(), false), doorFound(n, false);
    bool solved = false;
    while (!todo.empty() && !solved) {
      const size_t set = todo.back();
      todo.pop_back();
      if (set == all) {
        solved = true;
        break;
      }
      if (!open(set)) return;
      int held = -int(std::popcount(set));
      for (size_t k = 0; k < keys.size(); ++k)
        if (Reachable(from, keys[k]->transform().position())) {
          keyFound[k] = true;
          ++held;
        }
      for (size_t i = 0; i < n; ++i) {
        if ((set >> i) & 1 || !DoorReachable(from, doors[i]->gameObject())) continue;
        doorFound[i] = true;
        if (held > 0 && seen.insert(set | (size_t(1) << i)).second)
          todo.push_back(set | (size_t(1) << i));
      }
    }
    if (!solved) {
      for (size_t i = 0; i < n; ++i)
        Fail("locked door '" + doors[i]->gameObject().HierarchyPath() + "'" +
             (doorFound[i] ? " is reached" : " is never reached") +
             ", but no order of the keys opens every locked door");
      for (size_t k = 0; k < keys.size(); ++k)
        if (!keyFound[k])
          Fail("key '" + keys[k]->HierarchyPath() + "' is never reached, whatever doors open");
    } else {
      report_.notes.push_back(std::to_string(n) + " locked doors opened by their keys");
    }
    open(all);
  }

  engine::Transform* Point(const engine::GameObject& root, const char* name) {
    return root.transform().Find(name);
  }

  void CheckPieces(const engine::GameObject& root, const CharacterDatabase* characters,
                   bool bossLevel) {
    if (!Point(root, "PlayerStart")) Fail("no PlayerStart object under the map root");
    auto bosses = Tagged(root, "Boss");
    if (bossLevel) {
      if (bosses.empty())
        Fail("the level record is a boss level (fightBoss) but the map holds no boss");
      if (Point(root, "WinPoint"))
        Fail("a boss level has a WinPoint: the player could leave without the fight");
    } else {
      if (!bosses.empty())
        Fail("the map holds a boss but its level record is not a boss level (fightBoss)");
      if (!Point(root, "WinPoint")) Fail("no WinPoint object under the map root");
      if (!Point(root, "EndPoint")) Fail("no EndPoint object under the map root");
    }
    if (!characters) return;  // the loader logged why
    for (engine::GameObject* e : Tagged(root, "Enemy")) {
      char kind = KindLetter(e->name(), "Enemy ");
      if (!kind || kind == 'A')
        Fail("object '" + e->HierarchyPath() + "': an enemy is named \"Enemy <kind letter B-Z>\"");
      else if (!characters->GetCharacterObject(CharacterType(kind - 'A')))
        Fail("object '" + e->HierarchyPath() + "': no character record for kind " +
             std::string(1, kind) + " in " + CharacterDatabase::kResourcePath);
    }
    for (engine::GameObject* b : bosses) {
      char kind = KindLetter(b->name(), "Boss ");
      if (!kind)
        Fail("object '" + b->HierarchyPath() + "': a boss is named \"Boss <kind letter>\"");
      else if (!characters->GetBossDataObject(CharacterType(kind - 'A')))
        Fail("object '" + b->HierarchyPath() + "': no boss record for kind " +
             std::string(1, kind) + " in " + CharacterDatabase::kResourcePath);
    }
  }

  // A complete path over the navigation mesh from the start to `to`.
  void Walk(engine::Vector3 from, const engine::GameObject& to, const std::string& what) {
    engine::NavMeshPath path;
    engine::NavMesh::CalculatePath(from, to.transform().position(), engine::NavMesh::AllAreas,
                                   path);
    if (path.status != engine::NavMeshPathStatus::PathComplete) {
      Fail(
          what + " ('" + to.HierarchyPath() + "') cannot be reached from the PlayerStart" +
          (path.status == engine::NavMeshPathStatus::PathPartial ? " (the path stops short)" : ""));
      return;
    }
    report_.notes.push_back(what + " " + Format(path.Length()));
  }

  void CheckPaths(const engine::GameObject& root, bool bossLevel) {
    engine::Transform* start = Point(root, "PlayerStart");
    if (!start) return;
    engine::Vector3 from = start->position();
    if (!bossLevel) {
      if (engine::Transform* win = Point(root, "WinPoint"))
        Walk(from, win->gameObject(), "win point");
      if (engine::Transform* end = Point(root, "EndPoint"))
        Walk(from, end->gameObject(), "end point");
    }
    for (engine::GameObject* b : Tagged(root, "Boss")) Walk(from, *b, "boss");
    for (engine::GameObject* b : Tagged(root, "Boss")) CheckRetreat(*b);
    for (engine::GameObject* e : Tagged(root, "Enemy")) CheckPatrol(*e);
    int n = 0;
    for (engine::GameObject* k : Tagged(root, "Key")) Walk(from, *k, "key " + std::to_string(++n));
  }

  // A boss has its retreat waypoints, each on the mesh and reachable from where it stands.
  void CheckRetreat(const engine::GameObject& bossObject) {
    const Boss* boss = bossObject.GetComponent<Boss>();
    if (!boss) {
      Fail("object '" + bossObject.HierarchyPath() + "': a boss carries a Boss component");
      return;
    }
    if (boss->movePath.empty())
      Fail("object '" + bossObject.HierarchyPath() + "': the boss has no retreat waypoints");
    for (const engine::Ref<engine::Transform>& point : boss->movePath) {
      if (!point) {
        Fail("object '" + bossObject.HierarchyPath() + "': an empty retreat waypoint");
        continue;
      }
      engine::NavMeshPath path;
      engine::NavMesh::CalculatePath(bossObject.transform().position(), point->position(),
                                     engine::NavMesh::AllAreas, path);
      if (path.status != engine::NavMeshPathStatus::PathComplete)
        Fail("retreat waypoint '" + point->gameObject().HierarchyPath() +
             "' cannot be reached from the boss");
    }
  }

  // Every point of a guard's patrol (the children of its "Path <mode>" child) lies on the
  // mesh and, unless the guard only turns to look at it, can be walked to from where the
  // guard stands (a guard behind glass may look out at the hall it cannot walk into).
  void CheckPatrol(const engine::GameObject& enemy) {
    const engine::Transform& tr = enemy.transform();
    for (int i = 0; i < tr.childCount(); ++i) {
      const engine::Transform* route = tr.GetChild(i);
      if (route->gameObject().name().rfind("Path ", 0) != 0) continue;
      for (int k = 0; k < route->childCount(); ++k) {
        const engine::Transform* point = route->GetChild(k);
        engine::NavMeshHit onMesh;
        if (!engine::NavMesh::SamplePosition(point->position(), onMesh, 0.5f,
                                             engine::NavMesh::AllAreas)) {
          Fail("patrol point '" + point->gameObject().HierarchyPath() +
               "' is off the navigation mesh");
          continue;
        }
        if (route->gameObject().name() == "Path FacingOnly") continue;  // looked at, not walked
        if (!Reachable(tr.position(), point->position()))
          Fail("patrol point '" + point->gameObject().HierarchyPath() +
               "' cannot be reached from its enemy");
      }
    }
  }

  const CheckOptions& options_;
  LevelReport report_;
  engine::NavMeshSurface* surface_ = nullptr;
};

}  // namespace

CheckReport CheckLevels(const CheckOptions& options) {
  CheckReport report;
  std::vector<int> levels = options.levels;
  int recordCount = 0;
  {
    engine::Runtime rt(QuietRuntime(options));
    std::vector<std::string> errors;
    int id = rt.logger().AddListener([&](engine::LogLevel level, const std::string& text) {
      if (level == engine::LogLevel::Error) errors.push_back(text);
    });
    auto db = rt.resources().LoadRecord<LevelDatabase>(LevelDatabase::kResourcePath);
    recordCount = db ? int(db->levelDataObjects.size()) : 0;
    if (db && recordCount == 0)
      errors.push_back(std::string(LevelDatabase::kResourcePath) + ": no level records");
    // A map past the last record is never played: the catalogue and the maps disagree.
    if (db && levels.empty() && rt.resources().Exists(SpawnLevelManager::MapPath(recordCount + 1)))
      errors.push_back(SpawnLevelManager::MapPath(recordCount + 1) +
                       ": a map with no level record in " + LevelDatabase::kResourcePath);
    rt.logger().RemoveListener(id);
    report.errors = std::move(errors);
  }
  if (levels.empty())
    for (int i = 1; i <= recordCount; ++i) levels.push_back(i);
  for (int level : levels) {
    if (level < 1) {
      report.errors.push_back("level " + std::to_string(level) + ": levels are numbered from 1");
      continue;
    }
    report.levels.push_back(MapChecker(options, level).Run());
  }
  return report;
}

int RunLevelCheck(const CheckOptions& options, std::ostream& out) {
  CheckReport report = CheckLevels(options);
  for (auto& e : report.errors) out << "error: " << e << "\n";
  for (auto& l : report.levels) {
    if (l.ok()) {
      out << l.map << ": ok";
      for (size_t i = 0; i < l.notes.size(); ++i) out << (i ? ", " : " (") << l.notes[i];
      out << (l.notes.empty() ? "" : ")") << "\n";
    } else {
      for (auto& e : l.errors) out << "error: " << e << "\n";
    }
  }
  const int failures = report.failures();
  out << "levelcheck: " << report.levels.size() << " maps checked, "
      << (failures == 0 ? std::string("all good") : std::to_string(failures) + " with problems")
      << "\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace levelcheck
