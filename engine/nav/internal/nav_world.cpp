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
// of its pushes), the way crowds are kept from walking through each other. Each pass puts
// the agents in a grid of cells as wide as the largest reach, so an agent only looks at
// the 3 x 3 cells around it. Within a cell agents stay in registration order and the
// cells are visited in a fixed order, so the result never depends on addresses.
void NavWorld::SeparateAgents() {
  const int n = int(slots_.size());
  if (n < 2) return;
  float maxRadius = 0;
  for (const Slot& s : slots_) maxRadius = std::max(maxRadius, s.radius);
  if (maxRadius <= 0) return;
  const float cell = 2.0f * maxRadius;

  Crowd& w = crowd_;
  w.pushX.assign(size_t(n), 0.0f);
  w.pushZ.assign(size_t(n), 0.0f);
  w.pushes.assign(size_t(n), 0);
  for (int pass = 0; pass < kSeparationPasses; ++pass) {
    grid_.Build(slots_, cell);
    // The agents' figures in the grid's order (cell by cell), so the neighbours of a cell
    // lie side by side in memory.
    const std::span<const int32_t> order = grid_.members();
    w.Resize(size_t(n));
    for (size_t k = 0; k < size_t(n); ++k) {
      const Slot& s = slots_[size_t(order[k])];
      w.x[k] = s.next.x;
      w.y[k] = s.next.y;
      w.z[k] = s.next.z;
      w.radius[k] = s.radius;
      w.halfHeight[k] = 0.5f * s.height;
      w.headX[k] = s.heading.x;
      w.headZ[k] = s.heading.z;
    }
    std::fill(w.pushX.begin(), w.pushX.end(), 0.0f);
    std::fill(w.pushZ.begin(), w.pushZ.end(), 0.0f);
    std::fill(w.pushes.begin(), w.pushes.end(), 0);
    bool any = false;
    for (size_t k = 0; k < size_t(n); ++k) {
      const int32_t i = order[k];
      const float ax = w.x[k], ay = w.y[k], az = w.z[k], ar = w.radius[k], ah = w.halfHeight[k];
      const float hx = w.headX[k], hz = w.headZ[k];
      float px = 0, pz = 0;
      int32_t count = 0;
      const auto visit = [&](std::span<const int32_t> others) {
        const size_t from = size_t(others.data() - order.data()), to = from + others.size();
        for (size_t m = from; m < to; ++m) {
          if (m == k) continue;
          const float dx = ax - w.x[m], dz = az - w.z[m];
          const float reach = ar + w.radius[m];
          const float distSqr = dx * dx + dz * dz;
          if (distSqr >= reach * reach) continue;
          // 0.5 * (ha + hb) as halves: exact, a halving is.
          if (std::fabs(ay - w.y[m]) > ah + w.halfHeight[m]) continue;
          const int32_t j = order[m];
          float qx, qz;
          if (distSqr < 1e-8f) {
            // Standing on the same spot: part along a direction fixed by the pair.
            const float angle = float(std::min(i, j)) * 2.39996323f;
            const float len = 0.5f * reach * kResolveFactor;
            qx = std::cos(angle) * len;
            qz = std::sin(angle) * len;
            if (i > j) {
              qx = -qx;
              qz = -qz;
            }
          } else {
            const float dist = std::sqrt(distSqr);
            const float share = (reach - dist) * 0.5f * kResolveFactor;
            const float f = share / dist;
            qx = dx * f;
            qz = dz * f;
            // Walking into the other one: also step to the right, so two agents
            // meeting head-on pass each other instead of pushing forever.
            if (hx * dx + hz * dz < 0) {
              qx += hz * share;
              qz += -hx * share;
            }
          }
          px += qx;
          pz += qz;
          ++count;
        }
      };
      const int64_t cx = grid_.cellX(size_t(i)), cz = grid_.cellZ(size_t(i));
      for (int64_t dx = -1; dx <= 1; ++dx) {
        if (grid_.dense()) {
          visit(grid_.Column(cx + dx, cz));
        } else {
          for (int64_t dz = -1; dz <= 1; ++dz) visit(grid_.Cell(CellKey(cx + dx, cz + dz)));
        }
      }
      if (count > 0) {
        w.pushX[size_t(i)] = px;
        w.pushZ[size_t(i)] = pz;
        w.pushes[size_t(i)] = count;
        any = true;
      }
    }
    if (!any) break;
    for (size_t i = 0; i < size_t(n); ++i) {
      if (w.pushes[i] == 0) continue;
      const float share = float(w.pushes[i]);
      slots_[i].next.x += w.pushX[i] / share;
      slots_[i].next.z += w.pushZ[i] / share;
    }
  }
}

void NavWorld::Crowd::Resize(size_t n) {
  for (std::vector<float>* v : {&x, &y, &z, &radius, &halfHeight, &headX, &headZ}) v->resize(n);
}

// Cells are numbered (densely over the occupied range when that is small for the crowd,
// else through a hash of the occupied ones, open addressing at most half full), and the
// agents of each cell gathered by a counting sort: building and looking up are linear.
void NavWorld::AgentGrid::Build(const std::vector<Slot>& slots, float cell) {
  const size_t n = slots.size();
  ix_.resize(n);
  iz_.resize(n);
  cellOf_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    ix_[i] = CellIndex(slots[i].next.x, cell);
    iz_[i] = CellIndex(slots[i].next.z, cell);
  }
  const auto [loX, hiX] = std::minmax_element(ix_.begin(), ix_.end());
  const auto [loZ, hiZ] = std::minmax_element(iz_.begin(), iz_.end());
  minX_ = *loX;
  minZ_ = *loZ;
  // Differences of far-apart cells may not fit: such a spread is never dense.
  const uint64_t spanX = uint64_t(*hiX) - uint64_t(*loX), spanZ = uint64_t(*hiZ) - uint64_t(*loZ);
  const uint64_t denseLimit = 4 * uint64_t(n) + 4096;
  dense_ = spanX < denseLimit && spanZ < denseLimit && (spanX + 1) * (spanZ + 1) <= denseLimit;
  if (dense_) {
    width_ = int64_t(spanX) + 1;
    depth_ = int64_t(spanZ) + 1;
    for (size_t i = 0; i < n; ++i)
      cellOf_[i] = int32_t((ix_[i] - minX_) * depth_ + (iz_[i] - minZ_));
    Gather(size_t(width_ * depth_));
    return;
  }
  size_t buckets = 16;
  while (buckets < 2 * n) buckets *= 2;
  mask_ = buckets - 1;
  table_.assign(buckets, -1);
  keys_.clear();
  for (size_t i = 0; i < n; ++i) {
    const int64_t key = CellKey(ix_[i], iz_[i]);
    size_t b = Bucket(key);
    while (table_[b] >= 0 && keys_[size_t(table_[b])] != key) b = (b + 1) & mask_;
    if (table_[b] < 0) {
      table_[b] = int32_t(keys_.size());
      keys_.push_back(key);
    }
    cellOf_[i] = table_[b];
  }
  Gather(keys_.size());
}

void NavWorld::AgentGrid::Gather(size_t cells) {
  const size_t n = cellOf_.size();
  start_.assign(cells + 1, 0);
  for (int32_t c : cellOf_) ++start_[size_t(c) + 1];
  for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
  members_.resize(n);
  fill_.assign(start_.begin(), start_.end() - 1);
  for (size_t i = 0; i < n; ++i) members_[size_t(fill_[size_t(cellOf_[i])]++)] = int32_t(i);
}

std::span<const int32_t> NavWorld::AgentGrid::Column(int64_t cx, int64_t cz) const {
  if (cx < minX_ || cx >= minX_ + width_) return {};
  const int64_t z0 = std::max(cz - 1, minZ_) - minZ_,
                z1 = std::min(cz + 1, minZ_ + depth_ - 1) - minZ_;
  if (z0 > z1) return {};
  const size_t base = size_t((cx - minX_) * depth_);
  const int32_t from = start_[base + size_t(z0)], to = start_[base + size_t(z1) + 1];
  return {members_.data() + from, size_t(to - from)};
}

std::span<const int32_t> NavWorld::AgentGrid::Cell(int64_t key) const {
  for (size_t b = Bucket(key); table_[b] >= 0; b = (b + 1) & mask_) {
    const size_t c = size_t(table_[b]);
    if (keys_[c] == key) return {members_.data() + start_[c], size_t(start_[c + 1] - start_[c])};
  }
  return {};
}

size_t NavWorld::AgentGrid::Bucket(int64_t key) const {
  uint64_t h = uint64_t(key) * 0x9E3779B97F4A7C15ull;
  return size_t(h ^ (h >> 29)) & mask_;
}

}  // namespace engine
