#pragma once
// Internal: the navigation world of one runtime. It holds the live mesh (the last one a
// surface built), a generation count that agents compare to know when to re-bind, and
// the list of enabled agents it moves once per frame as the frame's navigation step.
// Only engine/nav/*.cpp include this.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

class NavMeshAgent;
class NavMeshSurface;

// A built mesh and its query object. Shared by the surface that built it and, while it
// is live, by the world.
class NavMeshData {
 public:
  NavMeshData(dtNavMesh* mesh, dtNavMeshQuery* query);
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  dtNavMesh& mesh() const { return *mesh_; }
  // Not thread-safe (it owns the search's node pool); the engine queries on the main
  // thread only.
  dtNavMeshQuery& query() const { return *query_; }

  Vector3 boundsMin;
  Vector3 boundsMax;
  int32_t polygonCount = 0;
  int32_t vertexCount = 0;

 private:
  dtNavMesh* mesh_;
  dtNavMeshQuery* query_;
};

class NavWorld {
 public:
  // The current runtime's world, created on first use; creating it installs the
  // navigation hook.
  static NavWorld& Get();

  NavWorld();
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  // Makes `data` the live mesh (nullptr: none). Always bumps the generation.
  void SetData(std::shared_ptr<NavMeshData> data, NavMeshSurface* owner);
  // Removes the live mesh if `owner` installed it.
  void RemoveData(const NavMeshSurface* owner);
  NavMeshData* data() const { return data_.get(); }
  // Changes whenever the live mesh changes; 0 before the first mesh.
  uint32_t generation() const { return generation_; }

  void Register(NavMeshAgent* agent);
  void Unregister(NavMeshAgent* agent);
  size_t agentCount() const { return agents_.size(); }

  // Moves every enabled agent by this frame's game time.
  void Step();

 private:
  struct Slot {
    NavMeshAgent* agent = nullptr;
    Vector3 next;     // the position the agent asks for this frame
    Vector3 heading;  // unit horizontal direction it wants to go (zero: none)
    float radius = 0;
    float height = 0;
    bool moving = false;  // took part in this frame's step
  };
  void SeparateAgents();

  std::shared_ptr<NavMeshData> data_;
  Ref<NavMeshSurface> owner_;
  uint32_t generation_ = 0;
  // Registration order: the order agents move and are separated in, the same each run.
  std::vector<Ref<NavMeshAgent>> agents_;
  std::vector<Slot> slots_;
  std::vector<int32_t> gridOrder_;
  std::vector<int64_t> gridKeys_;
  bool stepping_ = false;
};

}  // namespace engine
