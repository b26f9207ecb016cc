#include "engine/nav/internal/nav_world.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

namespace {

// Agents pushed apart move this share of their overlap per pass, over kSeparationPasses.
constexpr float kResolveFactor = 0.7f;
constexpr int kSeparationPasses = 4;

int64_t CellIndex(float v, float cell) { return int64_t(std::floor(v / cell)); }

int64_t CellKey(int64_t ix, int64_t iz) {
  return int64_t((uint64_t(ix) << 32) ^ uint64_t(uint32_t(iz)));
}

}  // namespace

NavMeshData::NavMeshData(dtNavMesh* mesh, dtNavMeshQuery* query) : mesh_(mesh), query_(query) {}

NavMeshData::~NavMeshData() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

NavWorld& NavWorld::Get() { return Runtime::Current().Global<NavWorld>(); }

NavWorld::NavWorld() {
  Runtime::Current().TakeFrameStep(FrameStep::Navigation, "NavWorld", [this] { Step(); });
}

// Globals are destroyed while their runtime is still the current one.
NavWorld::~NavWorld() {
  if (Runtime* rt = Runtime::CurrentOrNull()) rt->ReleaseFrameStep(FrameStep::Navigation);
}

void NavWorld::SetData(std::shared_ptr<NavMeshData> data, NavMeshSurface* owner) {
  data_ = std::move(data);
  owner_ = data_ ? owner : nullptr;
  ++generation_;
}

void NavWorld::RemoveData(const NavMeshSurface* owner) {
  if (!data_ || owner_.get() != owner) return;
  SetData(nullptr, nullptr);
}

void NavWorld::Register(NavMeshAgent* agent) {
  for (auto& a : agents_)
    if (a.get() == agent) return;
  agents_.emplace_back(agent);
}

void NavWorld::Unregister(NavMeshAgent* agent) {
  std::erase_if(agents_, [agent](const Ref<NavMeshAgent>& a) { return !a || a.get() == agent; });
}

void NavWorld::Step() {
  if (stepping_) return;
  stepping_ = true;
  const float dt = Time::deltaTime();
  std::erase_if(agents_, [](const Ref<NavMeshAgent>& a) { return !a; });

  slots_.clear();
  slots_.reserve(agents_.size());
  // A copy of the list: an agent's failure must not disturb the walk.
  for (const Ref<NavMeshAgent>& ref : std::vector<Ref<NavMeshAgent>>(agents_)) {
    NavMeshAgent* agent = ref.get();
    if (!agent || !agent->isActiveAndEnabled()) continue;
    Slot slot;
    slot.agent = agent;
    slot.radius = std::max(0.0f, agent->radius);
    slot.height = std::max(0.0f, agent->height);
    ObjectLife::Guard([&] { slot.moving = agent->BeginStep(dt, slot.next); });
    const Vector3 want = agent->desiredVelocity();
    const float wantLen = std::sqrt(want.x * want.x + want.z * want.z);
    if (wantLen > 1e-4f) slot.heading = Vector3{want.x, 0, want.z} / wantLen;
    if (slot.moving) slots_.push_back(slot);
  }
  if (dt > 0) SeparateAgents();
  for (Slot& slot : slots_) ObjectLife::Guard([&] { slot.agent->EndStep(dt, slot.next); });
  stepping_ = false;
}

// Pushes overlapping agents apart (a few relaxation passes, each agent moved by the mean
// of its pushes), the way crowds are kept from walking through each other. Agents are
// found through a grid sorted by cell, then by registration order, so the result never
// depends on addresses.
void NavWorld::SeparateAgents() {
  const int n = int(slots_.size());
  if (n < 2) return;
  float maxRadius = 0;
  for (const Slot& s : slots_) maxRadius = std::max(maxRadius, s.radius);
  if (maxRadius <= 0) return;
  const float cell = 2.0f * maxRadius;

  std::vector<Vector3> push(static_cast<size_t>(n));
  std::vector<int32_t> pushes(static_cast<size_t>(n));
  gridKeys_.resize(size_t(n));
  gridOrder_.resize(size_t(n));
  for (int pass = 0; pass < kSeparationPasses; ++pass) {
    for (int i = 0; i < n; ++i) {
      const Vector3& p = slots_[size_t(i)].next;
      gridKeys_[size_t(i)] = CellKey(CellIndex(p.x, cell), CellIndex(p.z, cell));
      gridOrder_[size_t(i)] = i;
    }
    std::sort(gridOrder_.begin(), gridOrder_.end(), [&](int32_t a, int32_t b) {
      const int64_t ka = gridKeys_[size_t(a)], kb = gridKeys_[size_t(b)];
      return ka != kb ? ka < kb : a < b;
    });
    std::fill(push.begin(), push.end(), Vector3{});
    std::fill(pushes.begin(), pushes.end(), 0);
    bool any = false;
    for (int i = 0; i < n; ++i) {
      const Slot& a = slots_[size_t(i)];
      const int64_t cx = CellIndex(a.next.x, cell);
      const int64_t cz = CellIndex(a.next.z, cell);
      for (int64_t dx = -1; dx <= 1; ++dx) {
        for (int64_t dz = -1; dz <= 1; ++dz) {
          const int64_t key = CellKey(cx + dx, cz + dz);
          auto first =
              std::lower_bound(gridOrder_.begin(), gridOrder_.end(), key,
                               [&](int32_t idx, int64_t k) { return gridKeys_[size_t(idx)] < k; });
          for (auto it = first; it != gridOrder_.end() && gridKeys_[size_t(*it)] == key; ++it) {
            const int j = *it;
            if (j == i) continue;
            const Slot& b = slots_[size_t(j)];
            const float reach = a.radius + b.radius;
            if (std::fabs(a.next.y - b.next.y) > 0.5f * (a.height + b.height)) continue;
            Vector3 d{a.next.x - b.next.x, 0, a.next.z - b.next.z};
            const float distSqr = d.sqrMagnitude();
            if (distSqr >= reach * reach) continue;
            Vector3 p;
            if (distSqr < 1e-8f) {
              // Standing on the same spot: part along a direction fixed by the pair.
              const float angle = float(std::min(i, j)) * 2.39996323f;
              p = Vector3{std::cos(angle), 0, std::sin(angle)} * (0.5f * reach * kResolveFactor);
              if (i > j) p = -p;
            } else {
              const float dist = std::sqrt(distSqr);
              const float share = (reach - dist) * 0.5f * kResolveFactor;
              p = d * (share / dist);
              // Walking into the other one: also step to the right, so two agents
              // meeting head-on pass each other instead of pushing forever.
              if (Vector3::Dot(a.heading, d) < 0)
                p += Vector3{a.heading.z, 0, -a.heading.x} * share;
            }
            push[size_t(i)] += p;
            ++pushes[size_t(i)];
            any = true;
          }
        }
      }
    }
    if (!any) break;
    for (int i = 0; i < n; ++i)
      if (pushes[size_t(i)] > 0)
        slots_[size_t(i)].next += push[size_t(i)] / float(pushes[size_t(i)]);
  }
}

}  // namespace engine
