#include "engine/nav/nav_mesh_agent.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/nav/internal/detour_util.h"
#include "engine/nav/internal/nav_physics.h"
#include "engine/nav/internal/nav_world.h"

namespace engine {

namespace {

// Corners looked at each frame: enough to steer and to measure the remaining distance of
// most paths exactly (beyond them the straight line to the end is added).
constexpr int kMaxCorners = 8;
// Closer than this to the stopping point counts as there.
constexpr float kArriveEpsilon = 1e-3f;
// A transform further than this from where the agent last put it was moved by someone
// else: the agent re-binds there.
constexpr float kExternalMoveSqr = 1e-6f;
// Slower than this, the agent keeps its facing.
constexpr float kTurnMinSpeed = 0.05f;
// Pushed off that line, the agent keeps its corners while the straight line to the first
// one still crosses each doorway (portal) of the corridor before it, by at least this
// much, and still bends the same way around that corner: the string through the corridor
// is then the same past the corner. Doorways of longer stretches are not kept.
constexpr float kPortalMargin = 1e-3f;
constexpr int kMaxPortals = 12;
// A change of direction smaller than this (radians, about 0.003 degrees) leaves the
// facing as it is.
constexpr float kFacingSlack = 5e-5f;
// The corners stay the shortest way while the agent walks straight at the first one over
// an unchanged corridor; they are looked for again once it strays further than this from
// that line, reaches the corner or enters another polygon.
constexpr float kCornerLineSlack = 0.05f;

std::string FormatPoint(Vector3 p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
  return buf;
}

// dtPathCorridor::movePosition, with its search left out when the move stays inside the
// corridor's first polygon: Detour's move then ends at the point itself, set to the
// polygon's height, and keeps the corridor as it is (unless the first polygon comes again
// further along it, which the general move handles). The filter is a plain flag filter:
// its include and exclude flags are the whole of its test.
void MoveCorridor(dtPathCorridor& corridor, const float* target, dtNavMeshQuery& query,
                  const dtQueryFilter& filter) {
  const dtPolyRef first = corridor.getFirstPoly();
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (first &&
      dtStatusSucceed(query.getAttachedNavMesh()->getTileAndPolyByRef(first, &tile, &poly)) &&
      (poly->flags & filter.getIncludeFlags()) != 0 &&
      (poly->flags & filter.getExcludeFlags()) == 0 &&
      std::find(corridor.getPath() + 1, corridor.getPath() + corridor.getPathCount(), first) ==
          corridor.getPath() + corridor.getPathCount()) {
    float verts[DT_VERTS_PER_POLYGON * 3];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (dtPointInPolygon(target, verts, nv)) {
      // getPos() is the corridor's own point: written here as its move would write it.
      float* pos = const_cast<float*>(corridor.getPos());
      float h = pos[1];
      query.getPolyHeight(first, target, &h);
      pos[0] = target[0];
      pos[1] = h;
      pos[2] = target[2];
      return;
    }
  }
  corridor.movePosition(target, &query, &filter);
}

// The z of the cross product of two horizontal vectors.
float Cross2(Vector3 a, Vector3 b) { return a.x * b.z - a.z * b.x; }

}  // namespace

struct NavMeshAgent::Core {
  Core() { corridor.init(nav::kMaxPathPolys); }

  dtPathCorridor corridor;
  bool bound = false;
  uint32_t boundGeneration = 0;
  uint32_t warnedGeneration = 0;  // the off-mesh warning was given for this mesh
  bool wantsPath = false;         // a destination waits for the agent to bind
  bool hasPath = false;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

  Vector3 velocity;  // horizontal, integrated under the acceleration limit
  float verticalSpeed = 0;
  Vector3 desired;
  Vector3 lastWritten;  // where the transform was when the agent last synced with it

  float cornerVerts[kMaxCorners * 3] = {};
  unsigned char cornerFlags[kMaxCorners] = {};
  dtPolyRef cornerPolys[kMaxCorners] = {};
  int cornerCount = 0;
  float remaining = 0;
  // What the corners were found from: the agent's point, and its corridor's first polygon
  // and length; `tail` is the path's length from the first corner on.
  Vector3 cornerAnchor;
  dtPolyRef cornerFirstPoly = 0;
  int cornerPathCount = 0;
  float tail = 0;
  // The corridor's doorways before the first corner (ends x, z, x, z each), looked up the
  // first time the agent is pushed off the line after the corners were found: -1 not yet,
  // -2 none kept (too many, or not found).
  float portals[kMaxPortals * 4] = {};
  int portalCount = -1;
  // Which way the path bends at the first corner (the 2D cross product), 0: no bend kept.
  float bend = 0;
  // The query filter of `filterMask` (made again when areaMask changes).
  dtQueryFilter filter = nav::MakeFilter(NavMesh::AllAreas);
  int32_t filterMask = NavMesh::AllAreas;
  // Turning: the direction `facingWant` looks along, and whether the object was left
  // facing it exactly, with this local rotation.
  Vector3 facingDir;
  Quaternion facingWant;
  Quaternion facingRotation;
  bool facing = false;

  Vector3 pos() const { return nav::FromDt(corridor.getPos()); }
  Vector3 corner(int i) const { return nav::FromDt(&cornerVerts[i * 3]); }
};

NavMeshAgent::NavMeshAgent() : core_(std::make_unique<Core>()) {}
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::OnEnable() {
  Core& c = *core_;
  c.bound = false;
  c.hasPath = false;
  c.wantsPath = false;
  c.velocity = {};
  c.verticalSpeed = 0;
  c.desired = {};
  c.cornerCount = 0;
  c.remaining = 0;
  NavWorld::Get().Register(this);
  SetBodyDrivenByAgent(gameObject(), true);
}

void NavMeshAgent::OnDisable() {
  NavWorld::Get().Unregister(this);
  Core& c = *core_;
  c.bound = false;
  c.hasPath = false;
  c.wantsPath = false;
  c.velocity = {};
  c.verticalSpeed = 0;
  c.desired = {};
  c.cornerCount = 0;
  c.remaining = 0;
  SetBodyDrivenByAgent(gameObject(), false);
}

const dtQueryFilter& NavMeshAgent::Filter() const {
  Core& c = *core_;
  if (c.filterMask != areaMask) {
    c.filter = nav::MakeFilter(areaMask);
    c.filterMask = areaMask;
  }
  return c.filter;
}

// Queries are const for callers, but binding is lazy: the first query after a rebuild
// does the binding (and re-planning) the next frame would have done.
bool NavMeshAgent::EnsureBound() const {
  Core& c = *core_;
  if (!isActiveAndEnabled()) return false;
  NavWorld& world = NavWorld::Get();
  NavMeshData* data = world.data();
  if (!data) {
    if (c.bound) {
      c.bound = false;
      c.wantsPath = c.wantsPath || c.hasPath;
      c.hasPath = false;
      c.cornerCount = 0;
      c.remaining = 0;
    }
    return false;
  }
  if (c.bound && c.boundGeneration == world.generation()) return true;

  const bool replan = c.wantsPath || c.hasPath;
  c.bound = false;
  c.hasPath = false;
  c.cornerCount = 0;
  c.remaining = 0;
  const Vector3 objectPos = transform().position();
  const Vector3 feet = objectPos - Vector3::up() * baseOffset;
  const float ext[3] = {std::max(2.0f * radius, 0.5f), std::max(height, 1.0f),
                        std::max(2.0f * radius, 0.5f)};
  const dtQueryFilter& filter = Filter();
  Vector3 nearest;
  float dist = 0;
  const dtPolyRef ref = nav::NearestPoly(data->query(), filter, feet, ext, nearest, dist);
  if (!ref) {
    c.wantsPath = replan;
    if (c.warnedGeneration != world.generation()) {
      c.warnedGeneration = world.generation();
      Log::Warning(ToString() + ": not on the navigation mesh at " + FormatPoint(objectPos) +
                   "; it stays where it is");
    }
    return false;
  }
  float p[3];
  nav::ToDt(nearest, p);
  c.corridor.reset(ref, p);
  c.bound = true;
  c.boundGeneration = world.generation();
  c.lastWritten = objectPos;
  if (replan) {
    c.wantsPath = true;
    Plan();
  }
  return true;
}

bool NavMeshAgent::Plan() const {
  Core& c = *core_;
  NavMeshData* data = NavWorld::Get().data();
  if (!c.bound || !data) return false;
  const dtQueryFilter& filter = Filter();
  dtPolyRef polys[nav::kMaxPathPolys];
  int count = 0;
  float endPos[3];
  bool partial = false;
  c.wantsPath = false;
  if (!nav::FindPolyPath(data->query(), filter, c.corridor.getFirstPoly(), c.corridor.getPos(),
                         destination_, polys, count, endPos, partial)) {
    ClearPath();
    c.status = NavMeshPathStatus::PathInvalid;
    return false;
  }
  c.corridor.setCorridor(endPos, polys, count);
  c.hasPath = true;
  c.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  RefreshCorners();
  return true;
}

void NavMeshAgent::ClearPath() const {
  Core& c = *core_;
  c.hasPath = false;
  c.cornerCount = 0;
  c.remaining = 0;
  if (c.bound && c.corridor.getPathCount() > 0) {
    const dtPolyRef first = c.corridor.getFirstPoly();
    float p[3];
    dtVcopy(p, c.corridor.getPos());
    c.corridor.reset(first, p);
  }
}

void NavMeshAgent::RefreshCorners() const {
  Core& c = *core_;
  NavMeshData* data = NavWorld::Get().data();
  if (!c.hasPath || !data) {
    c.cornerCount = 0;
    c.remaining = 0;
    return;
  }
  const dtQueryFilter& filter = Filter();
  c.cornerCount = c.corridor.findCorners(c.cornerVerts, c.cornerFlags, c.cornerPolys, kMaxCorners,
                                         &data->query(), &filter);
  float tail = 0;
  for (int i = 1; i < c.cornerCount; ++i) tail += Vector3::Distance(c.corner(i - 1), c.corner(i));
  if (c.cornerCount > 0 && !(c.cornerFlags[c.cornerCount - 1] & DT_STRAIGHTPATH_END))
    tail += Vector3::Distance(c.corner(c.cornerCount - 1), nav::FromDt(c.corridor.getTarget()));
  c.tail = tail;
  c.cornerAnchor = c.pos();
  c.cornerFirstPoly = c.corridor.getFirstPoly();
  c.cornerPathCount = c.corridor.getPathCount();
  c.portalCount = -1;
  c.bend = 0;
  if (c.cornerCount >= 2 && !(c.cornerFlags[0] & DT_STRAIGHTPATH_END))
    c.bend = Cross2(c.corner(0) - c.cornerAnchor, c.corner(1) - c.corner(0));
  c.remaining = c.cornerCount > 0 ? Vector3::Distance(c.cornerAnchor, c.corner(0)) + tail : 0;
}

// True when the corners last found are still the way from the agent's point: the corridor
// is the one they were found over, the agent is short of the first corner, and either it
// has only walked along the line toward it, or the straight line from its point to the
// corner still runs through the corridor's doorways and bends the same way at the corner
// (the shortest way through a corridor is the one string that is taut at every corner).
bool NavMeshAgent::CornersStillHold() const {
  Core& c = *core_;
  if (c.cornerCount == 0 || c.corridor.getFirstPoly() != c.cornerFirstPoly ||
      c.corridor.getPathCount() != c.cornerPathCount)
    return false;
  const Vector3 p = c.pos(), a = c.cornerAnchor, corner = c.corner(0);
  const float dx = corner.x - a.x, dz = corner.z - a.z;
  const float px = p.x - a.x, pz = p.z - a.z;
  const float lenSqr = dx * dx + dz * dz;
  if (lenSqr < 1e-8f) return false;
  const float len = std::sqrt(lenSqr);
  const float along = (px * dx + pz * dz) / len;
  const float across = std::fabs(px * dz - pz * dx) / len;
  if (along >= -kCornerLineSlack && along < len - kArriveEpsilon && across <= kCornerLineSlack)
    return true;
  return StillTaut(p);
}

// The doorways of the corridor up to the polygon the first corner was found entering (its
// ends from the polygon's link to the next). False when there are too many.
bool NavMeshAgent::FindPortals() const {
  Core& c = *core_;
  NavMeshData* data = NavWorld::Get().data();
  c.portalCount = -2;
  if (!data) return false;
  const dtPolyRef* path = c.corridor.getPath();
  const int n = c.corridor.getPathCount();
  int count = n - 1;  // the end: every doorway
  if (!(c.cornerFlags[0] & DT_STRAIGHTPATH_END)) {
    const dtPolyRef* at = std::find(path + 1, path + n, c.cornerPolys[0]);
    if (at == path + n) return false;
    count = int(at - path) - 1;  // the doorway the corner is on is left out
  }
  if (count > kMaxPortals) return false;
  const dtNavMesh& mesh = data->mesh();
  for (int i = 0; i < count; ++i) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(path[i], &tile, &poly))) return false;
    bool found = false;
    for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
      const dtLink& link = tile->links[k];
      if (link.ref != path[i + 1]) continue;
      if (link.side != 0xff) return false;  // a tile border: not on one-tile meshes
      const float* l = &tile->verts[poly->verts[link.edge] * 3];
      const float* r = &tile->verts[poly->verts[(link.edge + 1) % poly->vertCount] * 3];
      float* out = &c.portals[i * 4];
      out[0] = l[0];
      out[1] = l[2];
      out[2] = r[0];
      out[3] = r[2];
      found = true;
      break;
    }
    if (!found) return false;
  }
  c.portalCount = count;
  return true;
}

bool NavMeshAgent::StillTaut(Vector3 p) const {
  Core& c = *core_;
  const Vector3 corner = c.corner(0);
  const float lx = corner.x - p.x, lz = corner.z - p.z;
  const float len = std::sqrt(lx * lx + lz * lz);
  if (len <= kArriveEpsilon) return false;
  if (!(c.cornerFlags[0] & DT_STRAIGHTPATH_END)) {
    if (c.cornerCount < 2) return false;  // no way to tell how the path bends there
    const Vector3 next = c.corner(1) - corner;
    const float bend = Cross2(corner - p, next);
    if (c.bend == 0 || (bend > 0) != (c.bend > 0) ||
        std::fabs(bend) <= kPortalMargin * len * next.magnitude())
      return false;
  }
  if (c.portalCount == -1) FindPortals();
  if (c.portalCount < 0) return false;
  const float margin = kPortalMargin * len;
  for (int i = 0; i < c.portalCount; ++i) {
    const float* q = &c.portals[i * 4];
    // The portal's ends on either side of the line, clear of it...
    const float sl = lx * (q[1] - p.z) - lz * (q[0] - p.x);
    const float sr = lx * (q[3] - p.z) - lz * (q[2] - p.x);
    if (!((sl > margin && sr < -margin) || (sl < -margin && sr > margin))) return false;
    // ...and the agent and the corner on either side of the portal.
    const float ex = q[2] - q[0], ez = q[3] - q[1];
    const float sp = ex * (p.z - q[1]) - ez * (p.x - q[0]);
    const float sc = ex * (corner.z - q[1]) - ez * (corner.x - q[0]);
    if (!((sp > 0 && sc < 0) || (sp < 0 && sc > 0))) return false;
  }
  return true;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!isActiveAndEnabled()) return false;
  destination_ = target;
  Core& c = *core_;
  if (!EnsureBound()) {
    c.wantsPath = true;
    return false;
  }
  return Plan();
}

void NavMeshAgent::ResetPath() {
  core_->wantsPath = false;
  ClearPath();
}

bool NavMeshAgent::Warp(Vector3 position) {
  if (!isActiveAndEnabled()) return false;
  NavWorld& world = NavWorld::Get();
  NavMeshData* data = world.data();
  if (!data) return false;
  const float ext[3] = {std::max(2.0f * radius, 0.5f), std::max(height, 1.0f),
                        std::max(2.0f * radius, 0.5f)};
  const dtQueryFilter& filter = Filter();
  Vector3 nearest;
  float dist = 0;
  const dtPolyRef ref = nav::NearestPoly(data->query(), filter,
                                         position - Vector3::up() * baseOffset, ext, nearest, dist);
  if (!ref) return false;
  Core& c = *core_;
  float p[3];
  nav::ToDt(nearest, p);
  c.corridor.reset(ref, p);
  c.bound = true;
  c.boundGeneration = world.generation();
  c.wantsPath = false;
  c.hasPath = false;
  c.cornerCount = 0;
  c.remaining = 0;
  c.velocity = {};
  c.verticalSpeed = 0;
  c.desired = {};
  if (updatePosition) transform().SetPosition(nearest + Vector3::up() * baseOffset);
  c.lastWritten = transform().position();
  return true;
}

bool NavMeshAgent::hasPath() const { return EnsureBound() && core_->hasPath; }

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  EnsureBound();
  return core_->status;
}

Vector3 NavMeshAgent::steeringTarget() const {
  if (!EnsureBound()) return transform().position() - Vector3::up() * baseOffset;
  const Core& c = *core_;
  if (c.hasPath && c.cornerCount > 0) return c.corner(0);
  return c.pos();
}

float NavMeshAgent::remainingDistance() const {
  if (!EnsureBound()) return 0;
  return core_->hasPath ? core_->remaining : 0;
}

NavMeshPath NavMeshAgent::path() const {
  NavMeshPath out;
  if (!EnsureBound() || !core_->hasPath) return out;
  Core& c = *core_;
  NavMeshData* data = NavWorld::Get().data();
  const dtQueryFilter& filter = Filter();
  std::vector<float> verts(size_t(nav::kMaxPathPolys) * 3);
  std::vector<unsigned char> flags(static_cast<size_t>(nav::kMaxPathPolys));
  std::vector<dtPolyRef> refs(static_cast<size_t>(nav::kMaxPathPolys));
  // The corridor's own corner search, with room for every corner of the path.
  const int n = c.corridor.findCorners(verts.data(), flags.data(), refs.data(), nav::kMaxPathPolys,
                                       &data->query(), &filter);
  out.corners.push_back(c.pos());
  for (int i = 0; i < n; ++i) out.corners.push_back(nav::FromDt(&verts[size_t(i) * 3]));
  out.status = c.status;
  return out;
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& out) const {
  out.ClearCorners();
  if (!EnsureBound()) return false;
  return NavMesh::CalculatePath(core_->pos(), target, areaMask, out);
}

Vector3 NavMeshAgent::velocity() const {
  return {core_->velocity.x, core_->verticalSpeed, core_->velocity.z};
}

Vector3 NavMeshAgent::desiredVelocity() const { return core_->desired; }

Vector3 NavMeshAgent::nextPosition() const {
  if (!EnsureBound()) return transform().position();
  return core_->pos() + Vector3::up() * baseOffset;
}

bool NavMeshAgent::isOnNavMesh() const { return EnsureBound(); }

bool NavMeshAgent::BeginStep(float dt, Vector3& next) {
  KeepBodyDrivenByAgent(gameObject());
  if (!EnsureBound()) return false;
  Core& c = *core_;
  if (updatePosition &&
      (transform().position() - c.lastWritten).sqrMagnitude() > kExternalMoveSqr) {
    // Moved by game code since the last frame: carry on from there.
    c.bound = false;
    c.wantsPath = c.wantsPath || c.hasPath;
    c.velocity = {};
    if (!EnsureBound()) return false;
  }
  const Vector3 pos = c.pos();
  next = pos;
  if (dt <= 0) return true;

  const float stopAt = std::max(0.0f, stoppingDistance);
  const float toStop = c.hasPath ? c.remaining - stopAt : 0;
  Vector3 desired;
  if (c.hasPath && !isStopped && c.cornerCount > 0 && toStop > kArriveEpsilon) {
    Vector3 dir = c.corner(0) - pos;
    dir.y = 0;
    const float len = dir.magnitude();
    if (len > 1e-5f) {
      float s = std::max(0.0f, speed);
      if (autoBraking) s = std::min(s, std::sqrt(2.0f * std::max(0.0f, acceleration) * toStop));
      desired = dir * (s / len);
    }
  }
  c.desired = desired;

  Vector3 v = Vector3::MoveTowards(c.velocity, desired, std::max(0.0f, acceleration) * dt);
  if (c.hasPath) {
    // Never past the stopping point, braking or not.
    const float step = v.magnitude() * dt;
    if (toStop <= kArriveEpsilon)
      v = {};
    else if (step > toStop)
      v = v * (toStop / step);
  }
  c.velocity = v;
  next = pos + v * dt;
  return true;
}

void NavMeshAgent::EndStep(float dt, Vector3 next) {
  Core& c = *core_;
  NavMeshData* data = NavWorld::Get().data();
  if (!c.bound || !data) return;
  const dtQueryFilter& filter = Filter();
  const Vector3 before = c.pos();
  if (dt > 0) {
    float np[3];
    nav::ToDt(next, np);
    MoveCorridor(c.corridor, np, data->query(), filter);
  }
  const Vector3 after = c.pos();
  c.verticalSpeed = dt > 0 ? (after.y - before.y) / dt : 0;

  if (c.hasPath && CornersStillHold()) {
    c.remaining = Vector3::Distance(after, c.corner(0)) + c.tail;
  } else if (c.hasPath) {
    RefreshCorners();
    if (c.cornerCount >= 2) {
      // Take shortcuts the polygon path did not see (after a push, or a coarse path). The
      // corners change only if the corridor did.
      dtPolyRef pathBefore[kMaxCorners * 2];
      const int kept = std::min(c.corridor.getPathCount(), int(std::size(pathBefore)));
      std::copy_n(c.corridor.getPath(), kept, pathBefore);
      const int countBefore = c.corridor.getPathCount();
      c.corridor.optimizePathVisibility(&c.cornerVerts[3], 30.0f * std::max(radius, 0.1f),
                                        &data->query(), &filter);
      if (c.corridor.getPathCount() != countBefore || countBefore > kept ||
          !std::equal(pathBefore, pathBefore + kept, c.corridor.getPath()))
        RefreshCorners();
    }
    // At the very end of the path it is used up; short of it (a stopping distance) the
    // agent keeps the path and follows again if it is pushed away.
    if (c.cornerCount == 0 || c.remaining <= kArriveEpsilon) {
      ClearPath();
      c.velocity = {};
    }
  }

  if (updatePosition) {
    const Vector3 place = after + Vector3::up() * baseOffset;
    if (place != c.lastWritten) {
      transform().SetPosition(place);
      c.lastWritten = transform().position();
    }
  }
  if (updateRotation && dt > 0) Turn(dt);
}

// Turns the object toward the horizontal velocity. Walking straight, the agent already
// faces where it goes most frames, its direction changing only by rounding as it nears
// the corner: while the direction stays within kFacingSlack of the one the object was
// left facing exactly (and nothing else rotated it), the rotation is kept as it is.
void NavMeshAgent::Turn(float dt) {
  Core& c = *core_;
  const Vector3 flat{c.velocity.x, 0, c.velocity.z};
  if (flat.magnitude() <= kTurnMinSpeed) return;
  const Vector3 dir = flat.normalized();
  Transform& t = transform();
  const bool topLevel = t.parent() == nullptr;
  if (c.facing && topLevel && t.localRotation() == c.facingRotation &&
      Vector3::Dot(dir, c.facingDir) > 0 &&
      std::fabs(dir.x * c.facingDir.z - dir.z * c.facingDir.x) <= kFacingSlack)
    return;
  if (dir != c.facingDir) {
    c.facingDir = dir;
    c.facingWant = Quaternion::LookRotation(dir, Vector3::up());
  }
  // RotateTowards gives exactly its target once within reach.
  const Quaternion turned =
      Quaternion::RotateTowards(t.rotation(), c.facingWant, std::max(0.0f, angularSpeed) * dt);
  t.SetRotation(turned);
  c.facing = topLevel && turned == c.facingWant;
  c.facingRotation = t.localRotation();
}

ENGINE_REGISTER_COMPONENT(NavMeshAgent) {
  t.Field("speed", &NavMeshAgent::speed);
  t.Field("acceleration", &NavMeshAgent::acceleration);
  t.Field("angularSpeed", &NavMeshAgent::angularSpeed);
  t.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  t.Field("radius", &NavMeshAgent::radius);
  t.Field("height", &NavMeshAgent::height);
  t.Field("baseOffset", &NavMeshAgent::baseOffset);
  t.Field("autoBraking", &NavMeshAgent::autoBraking);
  t.Field("updatePosition", &NavMeshAgent::updatePosition);
  t.Field("updateRotation", &NavMeshAgent::updateRotation);
  t.Field("areaMask", &NavMeshAgent::areaMask);
  t.Method("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace engine
