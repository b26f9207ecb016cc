#pragma once
// Internal: the navigation world of one runtime. It holds the live mesh (the last one a
// surface built), a generation count that agents compare to know when to re-bind, and
// the list of enabled agents it moves once per frame as the frame's navigation step.
// Only engine/nav/*.cpp include this.

#include <cstdint>
#include <memory>
#include <span>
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
  // The agents of each grid cell, rebuilt for each separation pass. Over the usual crowd
  // the cells are one dense array, column by column (x, then z); agents spread very
  // thinly fall back to a hash of the occupied cells.
  class AgentGrid {
   public:
    void Build(const std::vector<Slot>& slots, float cell);
    bool dense() const { return dense_; }
    // Dense grid: the agents of cells (cx, cz - 1) to (cx, cz + 1), cell by cell, each
    // cell's in ascending index.
    std::span<const int32_t> Column(int64_t cx, int64_t cz) const;
    // Hashed grid: the agents (ascending) of the cell with this key.
    std::span<const int32_t> Cell(int64_t key) const;
    // Every agent, cell by cell; Column and Cell give slices of it.
    std::span<const int32_t> members() const { return members_; }
    // The cell of agent i.
    int64_t cellX(size_t i) const { return ix_[i]; }
    int64_t cellZ(size_t i) const { return iz_[i]; }

   private:
    size_t Bucket(int64_t key) const;
    void Gather(size_t cells);
    bool dense_ = false;
    int64_t minX_ = 0, minZ_ = 0, width_ = 0, depth_ = 0;  // dense: the occupied cell range
    std::vector<int32_t> table_;                           // bucket -> cell number, -1: empty
    std::vector<int64_t> keys_;                            // cell number -> key
    std::vector<int64_t> ix_, iz_;
    std::vector<int32_t> cellOf_;
    std::vector<int32_t> start_;  // cell number -> first of its members
    std::vector<int32_t> fill_;
    std::vector<int32_t> members_;
    size_t mask_ = 0;
  };
  // The separation pass's working figures: the agents' positions and sizes in the grid's
  // order, and each agent's summed push (by slot).
  struct Crowd {
    void Resize(size_t n);
    std::vector<float> x, y, z, radius, halfHeight, headX, headZ;
    std::vector<float> pushX, pushZ;
    std::vector<int32_t> pushes;
  };
  void SeparateAgents();

  std::shared_ptr<NavMeshData> data_;
  Ref<NavMeshSurface> owner_;
  uint32_t generation_ = 0;
  // Registration order: the order agents move and are separated in, the same each run.
  std::vector<Ref<NavMeshAgent>> agents_;
  std::vector<Slot> slots_;
  AgentGrid grid_;
  Crowd crowd_;
  bool stepping_ = false;
};

}  // namespace engine
