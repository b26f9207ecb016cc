// Scene queries and world settings (engine/physics/physics.h).

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/raw_bullet_probe.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using detail::ObjectTag;
using detail::ToEngine;
using detail::WorldImpl;

namespace {

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }

// Goes through the cache in PhysicsWorld::Current, so calling it for a single setting is cheap.
WorldImpl& World() { return PhysicsWorld::Current().impl(); }

// Which colliders a query may report.
struct QueryFilter {
  uint32_t mask = ~0u;
  bool hitTriggers = false;

  // The range test comes first because shifting a 32-bit mask by a negative or larger count is
  // undefined. With a mask of 256, layer 8 passes (256 >> 8 is 1) and layer 9 does not.
  bool Accept(const Collider* c) const {
    if (!c) return false;
    int layer = c->gameObject().layer();
    if (layer < 0 || layer > 31 || ((mask >> layer) & 1u) == 0) return false;
    return hitTriggers || !c->isTrigger();
  }
  // Standalone objects are judged whole; a body's compound child by child, on a hit.
  bool AcceptObject(const void* bulletObject) const {
    const ObjectTag* tag = WorldImpl::TagOf(bulletObject);
    if (!tag) return false;
    if (tag->single) return Accept(tag->single->collider.get());
    // The children can be on different layers, so the mask cannot be applied to the body here;
    // Resolve applies it once the child that was hit is known.
    return tag->compound && !tag->body->children.empty();
  }
  // The collider behind a hit, or nullptr when the filter refuses it.
  Collider* Resolve(const void* bulletObject, int childIndex) const {
    const ObjectTag* tag = WorldImpl::TagOf(bulletObject);
    if (!tag) return nullptr;
    // A standalone object needs no index. Whatever index Bullet reports for it, such as a mesh
    // triangle, must not be read as a child number.
    Collider* c = WorldImpl::ColliderOf(bulletObject, tag->single ? -1 : childIndex);
    if (!c) return nullptr;
    // A standalone collider already passed the filter in AcceptObject, before Bullet tested its
    // shape, so just compound children are judged here.
    if (!tag->single && !Accept(c)) return nullptr;
    return c;
  }
};

// The cast keeps the bits, so a negative mask with bit 31 set still selects layer 31. UseGlobal
// reads the world's setting at the time of the query, while Ignore leaves hitTriggers false.
QueryFilter MakeFilter(const WorldImpl& w, int32_t layerMask, QueryTriggerInteraction q) {
  QueryFilter f;
  f.mask = uint32_t(layerMask);
  f.hitTriggers = q == QueryTriggerInteraction::Collide ||
                  (q == QueryTriggerInteraction::UseGlobal && w.queriesHitTriggers);
  return f;
}

// For a compound, Bullet reports the child's number in the triangle field. This works because
// WorldImpl::Home keeps concave meshes out of compounds; a mesh child would put its own triangle
// number there. No info gives -1, which ColliderOf refuses for a compound.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
  return info ? info->m_triangleIndex : -1;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestRayResultCallback(from, to), filter(f) {}
  // Replaces Bullet's own group and mask test, so the static group used by the broadphase has no
  // say in what a query sees.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(proxy->m_clientObject);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = filter.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
    // Returning the unchanged fraction leaves the ray's cutoff where it was, so a refused collider
    // does not hide an accepted one behind it.
    if (!c) return m_closestHitFraction;
    // Bullet reports a hit when it is no farther than the closest so far, and the base call then
    // stores its fraction, so the collider and the fraction describe the same hit.
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  Collider* collider = nullptr;
};

// Every collider along the ray, its nearest hit each.
struct AllRay : btCollisionWorld::RayResultCallback {
  explicit AllRay(QueryFilter f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(proxy->m_clientObject);
  }
  // The closest fraction stays at its initial 1 and is returned each time, so Bullet does not
  // shorten the ray and goes on reporting objects behind the first hit.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = filter.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
    if (!c) return m_closestHitFraction;
    // A normal is a direction, so the object's rotation is applied without its position.
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    for (Hit& h : hits)
      if (h.collider == c) {
        // One collider can be reported more than once, as when a ray crosses several triangles of
        // a mesh. Hits at 0.6 and then 0.2 leave one entry at 0.2.
        if (r.m_hitFraction < h.fraction) h = {c, r.m_hitFraction, n};
        return m_closestHitFraction;
      }
    hits.push_back({c, r.m_hitFraction, n});
    return m_closestHitFraction;
  }
  struct Hit {
    Collider* collider;
    btScalar fraction;
    btVector3 normal;
  };
  QueryFilter filter;
  std::vector<Hit> hits;
};

// The sweep's counterpart of ClosestRay: a refused hit leaves the cutoff alone and an accepted one
// records its collider before the base class stores the fraction.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestConvexResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(proxy->m_clientObject);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                           bool normalInWorldSpace) override {
    Collider* c = filter.Resolve(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
    if (!c) return m_closestHitFraction;
    collider = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  Collider* collider = nullptr;
};

struct Overlap : btCollisionWorld::ContactResultCallback {
  Overlap(const btCollisionObject* probe, QueryFilter f) : self(probe), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.AcceptObject(proxy->m_clientObject);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet may put the probe on either side of the contact, and the child index must be taken
    // from the same side as the object that is not the probe.
    bool otherIsOne = w0->getCollisionObject() == self;
    const btCollisionObject* other =
        otherIsOne ? w1->getCollisionObject() : w0->getCollisionObject();
    int index = otherIsOne ? index1 : index0;
    // Several contact points can belong to one collider, so it is added once. The search is linear
    // in the number of colliders found.
    if (Collider* c = filter.Resolve(other, index))
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
  const btCollisionObject* self;
  QueryFilter filter;
  std::vector<Collider*> found;
};

// Rays are cut to the world's bounds: an endless ray stays a short segment, which keeps
// Bullet's single-precision hit fractions exact enough. False: the ray misses the world.
bool ClipRay(WorldImpl& w, Vector3 origin, Vector3 dir, float maxDistance, float& length) {
  // Cuts the ray against the three pairs of planes of the world's box, grown by 1 on each side.
  // From x = 0 along +x, with the box reaching from -10 to 10, the planes at -11 and 11 give t0 =
  // -11 and t1 = 11, so an infinite ray gets a length of 11.
  btVector3 mn, mx;
  w.broadphase->getBroadphaseAabb(mn, mx);
  float tEnter = 0, tExit = maxDistance;
  for (int axis = 0; axis < 3; ++axis) {
    float lo = float(mn[axis]) - 1, hi = float(mx[axis]) + 1;
    float o = origin[axis], d = dir[axis];
    // The ray is parallel to this pair of planes: dividing by d would be meaningless, so the
    // origin must already lie between them.
    if (std::fabs(d) < 1e-12f) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float t0 = (lo - o) / d, t1 = (hi - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    tEnter = std::max(tEnter, t0);
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  // The length is measured from the origin, not from where the ray enters the box, because callers
  // multiply hit fractions by it. It is finite even for an infinite maxDistance, since a unit
  // direction has at least one axis that is not near zero.
  length = tExit;
  return length > 0;
}

bool PrepareRay(WorldImpl& w, Vector3 origin, Vector3 direction, float maxDistance, Vector3& dir,
                float& length) {
  float mag = direction.magnitude();
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(mag > 1e-12f) || !(maxDistance > 0)) return false;
  dir = direction / mag;
  // Must come before ClipRay: the bounds are read from the broadphase and have to include objects
  // that code has just moved.
  w.SyncForQuery();
  return ClipRay(w, origin, dir, maxDistance, length);
}

}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
  if (!collider) return nullptr;
  if (Rigidbody* rb = collider->attachedRigidbody()) return &rb->transform();
  return &collider->transform();
}

namespace Physics {

// On a miss the caller's hit is left untouched, so its fields mean something just when the result
// is true.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
             int32_t layerMask, QueryTriggerInteraction q) {
  WorldImpl& w = World();
  Vector3 dir;
  float length = 0;
  if (!PrepareRay(w, origin, direction, maxDistance, dir, length)) return false;
  btVector3 from = Bt(origin), to = Bt(origin + dir * length);
  ClosestRay cb(from, to, MakeFilter(w, layerMask, q));
  w.world->rayTest(from, to, cb);
  if (!cb.collider) return false;
  hit.point = ToEngine(cb.m_hitPointWorld);
  hit.normal = ToEngine(cb.m_hitNormalWorld).normalized();
  // The fraction runs over the clipped segment, so it is scaled by length and not by maxDistance:
  // 0.5 on a segment clipped to 11 is a distance of 5.5.
  hit.distance = float(cb.m_closestHitFraction) * length;
  hit.collider = cb.collider;
  return true;
}

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
             QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                   int32_t layerMask, QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  WorldImpl& w = World();
  Vector3 dir;
  float length = 0;
  if (!PrepareRay(w, origin, direction, maxDistance, dir, length)) return out;
  btVector3 from = Bt(origin), to = Bt(origin + dir * length);
  // Hits arrive in the order Bullet visits the objects, which is not by distance; the sort below
  // puts them in order.
  AllRay cb(MakeFilter(w, layerMask, q));
  w.world->rayTest(from, to, cb);
  out.reserve(cb.hits.size());
  for (const AllRay::Hit& h : cb.hits) {
    RaycastHit r;
    r.distance = float(h.fraction) * length;
    r.point = origin + dir * r.distance;
    r.normal = ToEngine(h.normal).normalized();
    r.collider = h.collider;
    out.push_back(r);
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    // Equal distances fall back to the instance id, so the order does not depend on the
    // broadphase's walk.
    return a.collider->GetInstanceID() < b.collider->GetInstanceID();
  });
  return out;
}

bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                int32_t layerMask, QueryTriggerInteraction q) {
  WorldImpl& w = World();
  Vector3 dir;
  float length = 0;
  // A zero, negative or NaN radius becomes a plain ray.
  if (!(radius > 0)) return Raycast(origin, direction, hit, maxDistance, layerMask, q);
  if (!PrepareRay(w, origin, direction, maxDistance, dir, length)) return false;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), Bt(origin));
  btTransform to(btQuaternion::getIdentity(), Bt(origin + dir * length));
  ClosestSweep cb(from.getOrigin(), to.getOrigin(), MakeFilter(w, layerMask, q));
  w.world->convexSweepTest(&sphere, from, to, cb);
  if (!cb.collider) return false;
  hit.point = ToEngine(cb.m_hitPointWorld);
  hit.normal = ToEngine(cb.m_hitNormalWorld).normalized();
  // This is how far the sphere's centre travels before contact, while hit.point is the contact
  // itself, so the two points differ by about the radius.
  hit.distance = float(cb.m_closestHitFraction) * length;
  hit.collider = cb.collider;
  return true;
}

std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int32_t layerMask,
                                     QueryTriggerInteraction q) {
  WorldImpl& w = World();
  // Refuses negative and NaN radii but lets zero through.
  if (!(radius >= 0)) return {};
  w.SyncForQuery();
  // A zero radius is raised to 0.0001, so the query acts as a point test with a real shape.
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe is not added to the world, so it causes no pairs or trigger events and may live on
  // the stack.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
  Overlap cb(&probe, MakeFilter(w, layerMask, q));
  w.world->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](const Collider* a, const Collider* b) {
    return a->GetInstanceID() < b->GetInstanceID();
  });
  // The list is a member of cb, not a local variable, so without the move it would be copied.
  return std::move(cb.found);
}

// Does all the work of OverlapSphere, list and sort included, so it is no cheaper when many
// colliders touch.
bool CheckSphere(Vector3 center, float radius, int32_t layerMask, QueryTriggerInteraction q) {
  return !OverlapSphere(center, radius, layerMask, q).empty();
}

// Reads the collider records and not Bullet's objects, so it needs no sync, and it includes
// triggers and colliders whose mesh is empty.
std::vector<Collider*> ActiveColliders() {
  WorldImpl& w = World();
  std::vector<Collider*> out;
  out.reserve(w.colliders.size());
  for (auto& rec : w.colliders)
    if (Collider* c = rec->collider.get()) out.push_back(c);
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) {
    return a->GetInstanceID() < b->GetInstanceID();
  });
  return out;
}

void IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
    Log::Error("Physics::IgnoreLayerCollision: layers must be 0-31 (got " + std::to_string(layer1) +
               " and " + std::to_string(layer2) + ")");
    return;
  }
  // Trigger events read the matrix afresh after a step. Solid pairs are filtered when they form,
  // so for them SetIgnore schedules a refilter at the next step.
  World().SetIgnore(layer1, layer2, ignore);
}

bool GetIgnoreLayerCollision(int layer1, int layer2) {
  return !World().LayersCollide(layer1, layer2);
}

Vector3 gravity() { return World().gravity; }

void SetGravity(Vector3 g) {
  WorldImpl& w = World();
  w.gravity = g;
  // Bodies hold their own gravity; the raised version makes ApplyBodySettings give them the new
  // value at the next step.
  ++w.gravityVersion;
}

bool queriesHitTriggers() { return World().queriesHitTriggers; }
void SetQueriesHitTriggers(bool on) { World().queriesHitTriggers = on; }
bool autoSyncTransforms() { return World().autoSyncTransforms; }
void SetAutoSyncTransforms(bool on) { World().autoSyncTransforms = on; }
// Works with auto sync off as well. Not being a full sync, it leaves pending body moves and
// changed component settings for the next step.
void SyncTransforms() { World().Sync(false, true); }

}  // namespace Physics

namespace detail {

// Bypasses the query filter and the sync and sees the world as Bullet holds it. The result is a
// fraction of the segment from 0 to 1, or -1 for no hit.
float RawBulletRaycast(PhysicsWorld& world, Vector3 from, Vector3 to) {
  btCollisionWorld::ClosestRayResultCallback cb(Bt(from), Bt(to));
  world.impl().world->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
  return cb.hasHit() ? float(cb.m_closestHitFraction) : -1.0f;
}

// Returns Bullet's objects and not colliders, so a body with many child shapes counts once.
// Anything the caller had in out is discarded.
size_t RawBulletOverlapSphere(PhysicsWorld& world, Vector3 center, float radius,
                              std::vector<const void*>& out) {
  struct Collect : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<const void*>* out = nullptr;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      const btCollisionObject* other =
          w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
      if (std::find(out->begin(), out->end(), other) == out->end()) out->push_back(other);
      return 0;
    }
  };
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(center)));
  Collect cb;
  cb.self = &probe;
  cb.out = &out;
  out.clear();
  world.impl().world->contactTest(&probe, cb);
  return out.size();
}

}  // namespace detail

}  // namespace engine
