/*
 * Mirrors colliders and rigid bodies into a Bullet world, steps it and writes the simulated poses
 * back to the transforms. Changes are queued on records, and EnsureStructure builds shapes, gives
 * each a place, then rebuilds compounds, in that order. A solid convex collider under a body
 * becomes a child of its compound; others get an object of their own. A step runs a full sync,
 * Bullet, the write-back and then trigger events, while queries use a lighter sync that skips
 * unchanged transforms. The seen and written poses keep simulated motion from being mistaken for
 * moves by code.
 */
#include "engine/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/internal/raw_bullet_probe.h"
#include "engine/physics/internal/shape_builder.h"
#include "engine/physics/internal/world_impl.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// Queries run often: remember the current runtime's world instead of searching the
// runtime's globals each time. The world clears this when it goes away.
struct WorldCache {
  Runtime* runtime = nullptr;
  PhysicsWorld* world = nullptr;
};
// One cache per thread, used by Current only while its runtime is still the current one.
thread_local WorldCache tCache;

btVector3 Bt(Vector3 v) { return {v.x, v.y, v.z}; }
btQuaternion Bt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
using detail::ToEngine;
using detail::ToEngineQ;

// Exact, with no tolerance, so the smallest move by code counts as a change. There is no early
// exit, which keeps the loop free of branches.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
  bool same = true;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) same &= a.m[c][r] == b.m[c][r];
  return same;
}

// Game drag (the velocity shrinks by drag * dt per step) as Bullet damping (the velocity
// is scaled by (1 - damping)^dt).
float ToDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  // Drag 1 at a step of 0.02 keeps 0.98 of the speed, so damping is 1 - 0.98^50, about 0.636;
  // Bullet's (1 - 0.636)^0.02 gives 0.98 back. When drag * dt reaches 1 the body loses all its
  // speed in one step.
  float keep = 1.0f - drag * dt;
  if (keep <= 0) return 1;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

// Position x, y, z and then rotation x, y, z, w. WriteBack compares these floats byte by byte, so
// both sides must be made by this function.
void PoseOf(const btTransform& t, float out[7]) {
  const btVector3& o = t.getOrigin();
  btQuaternion q = t.getRotation();
  out[0] = float(o.x());
  out[1] = float(o.y());
  out[2] = float(o.z());
  out[3] = float(q.x());
  out[4] = float(q.y());
  out[5] = float(q.z());
  out[6] = float(q.w());
}

}  // namespace

namespace detail {

// Decides which pairs of objects Bullet looks at: never two parts of one body, never
// two objects without a body, solid pairs only with a simulated body on one side and
// when their layers collide. Pairs with a trigger pass; their layers are checked per
// collider when the pairs are read after the step.
struct PairFilter : btOverlapFilterCallback {
  const WorldImpl* world = nullptr;
  mutable uint64_t asked = 0;  // how many pairs the broadphase offered (tests read it)
  // Bullet asks this when a pair forms and then keeps the pair. After a change to a tag, a layer
  // or the matrix, the object must leave the world and join it again, or the old answer stands.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    ++asked;
    const ObjectTag* a = WorldImpl::TagOf(p0->m_clientObject);
    const ObjectTag* b = WorldImpl::TagOf(p1->m_clientObject);
    if (!a || !b) return true;
    // Covers a compound and the separate trigger or mesh objects that the same body carries.
    if (a->body && a->body == b->body) return false;
    if (!a->body && !b->body) return false;
    // Comes before the dynamic test, so a trigger also meets kinematic bodies and colliders
    // without a body.
    if (a->trigger || b->trigger) return true;
    if (!a->dynamic && !b->dynamic) return false;
    return world->LayersCollide(a->layer, b->layer);
  }
};

namespace {

// A node for `tree`, allocated the way Bullet's own tree code allocates and frees them.
btDbvtNode* NewNode(btDbvt& tree, btDbvtNode* parent, const btDbvtVolume& volume, void* data) {
  // The tree keeps one spare node from its last removal; it is used up first, as Bullet does.
  btDbvtNode* node = tree.m_free;
  if (node)
    tree.m_free = nullptr;
  else
    node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  node->volume = volume;
  node->parent = parent;
  node->data = data;
  // A null second child is how Bullet marks a leaf. For an inner node the caller fills in both
  // children afterwards.
  node->childs[1] = nullptr;
  return node;
}

// Bullet's leaf insertion (walk down to the nearer child, pair the new leaf with the leaf
// found there), except on a tie: Bullet always takes the second child, so boxes that
// coincide make a chain as long as their count and each insertion walks all of it. Here a
// tie follows the bits of `tieBits` instead, which keeps such a tree about log2(n) deep.
btDbvtNode* InsertLeaf(btDbvt& tree, const btDbvtVolume& box, void* data, uint32_t tieBits) {
  btDbvtNode* leaf = NewNode(tree, nullptr, box, data);
  ++tree.m_leaves;
  if (!tree.m_root) {
    tree.m_root = leaf;
    return leaf;
  }
  btDbvtNode* at = tree.m_root;
  for (int depth = 0; at->isinternal(); ++depth) {
    const btScalar p0 = Proximity(box, at->childs[0]->volume);
    const btScalar p1 = Proximity(box, at->childs[1]->volume);
    // On a tie, bit number depth picks the side: tie bits ending in 01 go to child 1 at depth 0
    // and to child 0 at depth 1. The mask keeps the shift below 32 in deeper trees.
    const int side = p0 < p1 ? 0 : p1 < p0 ? 1 : int((tieBits >> (depth & 31)) & 1u);
    at = at->childs[side];
  }
  btDbvtNode* prev = at->parent;
  btDbvtVolume merged;
  Merge(box, at->volume, merged);
  // A new inner node takes the place of the node found and holds it and the new leaf as children,
  // so the old parent, or the root, must be pointed at it below.
  btDbvtNode* node = NewNode(tree, prev, merged, nullptr);
  node->childs[0] = at;
  node->childs[1] = leaf;
  at->parent = node;
  leaf->parent = node;
  if (!prev) {
    tree.m_root = node;
    return leaf;
  }
  prev->childs[prev->childs[1] == at ? 1 : 0] = node;
  // Grow the boxes above until one already holds the new one.
  for (; prev && !prev->volume.Contain(node->volume); node = prev, prev = prev->parent)
    Merge(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
  return leaf;
}

// Bullet's tree broadphase, except that objects of the static group go straight into its
// tree of resting objects and are tested against the moving ones only. Bullet would test
// each new object against every object already there, so walls that overlap each other
// (thousands in one place) cost a quadratic number of tests at load, each only for the
// pair filter to refuse it: two objects without a body never pair. A static object that
// code moves goes through Bullet's own path (tested against both trees) until it rests.
struct StaticAwareBroadphase : btDbvtBroadphase {
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int group, int mask,
                                 btDispatcher* dispatcher) override {
    if (!(group & btBroadphaseProxy::StaticFilter))
      return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask,
                                           dispatcher);
    // Allocated through Bullet because the base class frees its proxies that way.
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(aabbMin, aabbMax, userPtr, group, mask);
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->stage = STAGECOUNT;  // the resting objects' list
    proxy->m_uniqueId = ++m_gid;
    // The id's bits, mixed, decide ties: the same content gives the same tree every run.
    uint32_t tieBits = uint32_t(proxy->m_uniqueId) * 0x9E3779B1u;
    tieBits ^= tieBits >> 15;
    proxy->leaf = InsertLeaf(m_sets[FIXED_SET], box, proxy, tieBits);
    // Puts the proxy at the head of the doubly linked list for this stage. Bullet unlinks it
    // through these links when the object moves or is removed.
    proxy->links[0] = nullptr;
    proxy->links[1] = m_stageRoots[STAGECOUNT];
    if (m_stageRoots[STAGECOUNT]) m_stageRoots[STAGECOUNT]->links[0] = proxy;
    m_stageRoots[STAGECOUNT] = proxy;
    struct AddPairs : btDbvt::ICollide {
      btDbvtBroadphase* broadphase;
      btDbvtProxy* proxy;
      void Process(const btDbvtNode* leaf) override {
        broadphase->m_paircache->addOverlappingPair(proxy, static_cast<btDbvtProxy*>(leaf->data));
        // Keeps the base class's count of new pairs correct, as Bullet's own tree collider does.
        ++broadphase->m_newpairs;
      }
    } pairs;
    pairs.broadphase = this;
    pairs.proxy = proxy;
    m_sets[DYNAMIC_SET].collideTV(m_sets[DYNAMIC_SET].m_root, box, pairs);
    return proxy;
  }
};

}  // namespace

uint64_t PairFilterCalls(PhysicsWorld& world) { return world.impl().filter->asked; }

ColliderRec::ColliderRec() = default;
ColliderRec::~ColliderRec() = default;
BodyRec::BodyRec() = default;
BodyRec::~BodyRec() = default;

WorldImpl::WorldImpl(Runtime& rt) : runtime(rt) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
  broadphase = std::make_unique<StaticAwareBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                    solver.get(), config.get());
  // Gravity is given to each body (useGravity); the world's own is unused.
  world->setGravity(btVector3(0, 0, 0));
  // Only moving objects need their boxes refreshed each step; static ones are refreshed
  // when code moves them.
  world->setForceUpdateAllAabbs(false);
  // Installed before any object is added, because a pair is filtered when it forms.
  filter = std::make_unique<PairFilter>();
  filter->world = this;
  world->getPairCache()->setOverlapFilterCallback(filter.get());
}

WorldImpl::~WorldImpl() {
  // Bullet's world touches every object it still holds when it goes: take them out first.
  for (auto& c : colliders)
    if (c->object && c->object->isInWorld()) world->removeRigidBody(c->object.get());
  for (auto& b : bodies)
    if (b->inWorld) world->removeRigidBody(b->body.get());
  // Components can outlive the world, so their pointers into the records are cleared before the
  // records go.
  for (auto& c : colliders)
    if (Collider* col = c->collider.get()) col->rec_ = nullptr;
  for (auto& b : bodies)
    if (Rigidbody* rb = b->rigidbody.get()) rb->rec_ = nullptr;
  // The world uses the solver, broadphase, dispatcher and configuration, so it goes before them,
  // and they go in the reverse of the order they were made.
  world.reset();
  colliders.clear();
  bodies.clear();
  retiredShapes.clear();
  retiredCompounds.clear();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
}

// The pointer must have been a btCollisionObject pointer before it became void, since the cast
// back does no adjustment. AddToWorld converts its rigid body first for this reason.
const ObjectTag* WorldImpl::TagOf(const void* bulletObject) {
  if (!bulletObject) return nullptr;
  return static_cast<const ObjectTag*>(
      static_cast<const btCollisionObject*>(bulletObject)->getUserPointer());
}

Collider* WorldImpl::ColliderOf(const void* bulletObject, int childIndex) {
  const ObjectTag* tag = TagOf(bulletObject);
  if (!tag) return nullptr;
  if (tag->single) return tag->single->collider.get();
  if (tag->compound && tag->body && childIndex >= 0 &&
      size_t(childIndex) < tag->body->children.size())
    if (ColliderRec* rec = tag->body->children[size_t(childIndex)]) return rec->collider.get();
  return nullptr;
}

void WorldImpl::SetIgnore(int a, int b, bool ignoreIt) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  // The matrix is kept symmetric: for layers 8 and 9, row 8 gets bit 9 and row 9 gets bit 8.
  // LayersCollide can then be asked in either order.
  uint32_t ba = 1u << b, bb = 1u << a;
  bool was = !LayersCollide(a, b);
  if (ignoreIt) {
    ignore[size_t(a)] |= ba;
    ignore[size_t(b)] |= bb;
  } else {
    ignore[size_t(a)] &= ~ba;
    ignore[size_t(b)] &= ~bb;
  }
  // Refiltering takes every object out of the world and back in, so it is skipped when nothing
  // changed and otherwise left until DetectChanges, where many changes cost one pass.
  if (was != ignoreIt) refilterAll = true;
}

// ---- registration -------------------------------------------------------------------------

void WorldImpl::QueueDirty(ColliderRec& rec) {
  // The flag keeps a record in the list at most once, however many changes are made before the
  // next sync.
  if (rec.queuedDirty) return;
  rec.queuedDirty = true;
  dirtyColliders.push_back(&rec);
}

void WorldImpl::QueueDirty(BodyRec& body) {
  body.compoundDirty = true;
  if (body.queuedDirty) return;
  body.queuedDirty = true;
  dirtyBodies.push_back(&body);
}

// Makes the record and finds its owner, but leaves the Bullet shape and object to EnsureStructure,
// so adding many colliders in a row rebuilds a body's compound once.
void WorldImpl::AddCollider(Collider& c) {
  if (c.rec_) return;
  auto owned = std::make_unique<ColliderRec>();
  ColliderRec& rec = *owned;
  rec.collider = &c;
  rec.transform = &c.transform();
  rec.id = c.GetInstanceID();
  c.rec_ = &rec;
  colliders.push_back(std::move(owned));
  UpdateOwner(rec, true);
  rec.shapeDirty = true;
  QueueDirty(rec);
  // The watch list does not hold this collider's transforms yet; invalidating it makes the next
  // sync build it anew.
  watchValid = false;
}

void WorldImpl::RemoveCollider(Collider& c) {
  ColliderRec* rec = c.rec_;
  if (!rec) return;
  watchValid = false;
  std::vector<TriggerEvent> exits;
  DropPairsOf(*rec, exits);
  Unhome(*rec);
  // A compound may still name the shape until it is rebuilt before the next query.
  if (rec->shape) retiredShapes.push_back(std::move(rec->shape));
  // These lists hold raw pointers, which would dangle once the record is destroyed below.
  std::erase(dirtyColliders, rec);
  std::erase(wokenStatics, rec);
  c.rec_ = nullptr;
  auto it = std::find_if(colliders.begin(), colliders.end(),
                         [rec](const auto& p) { return p.get() == rec; });
  if (it != colliders.end()) {
    // Keep the mesh arrays until the retired shape that reads them is gone.
    std::unique_ptr<ColliderRec> dead = std::move(*it);
    colliders.erase(it);
    if (dead->mesh) retiredMeshes.push_back(std::move(dead->mesh));
  }
  // Delivered last, when the record is gone and the lists are consistent, because a callback may
  // add or remove colliders itself. The events hold references to the colliders and not to the
  // record.
  if (exits.empty()) return;
  if (delivering > 0)
    deferredExits.insert(deferredExits.end(), exits.begin(), exits.end());
  else
    Deliver(exits, false);
}

void WorldImpl::ColliderChanged(ColliderRec& rec) {
  rec.shapeDirty = true;
  QueueDirty(rec);
}

void WorldImpl::AddBody(Rigidbody& rb) {
  if (rb.rec_) return;
  InstanceId objectId = rb.gameObject().GetInstanceID();
  // One body per object: a second keeps a null rec_, so RemoveBody ignores it and the first stays
  // registered.
  if (bodyByObject.count(objectId)) {
    Log::Error("Rigidbody: '" + rb.gameObject().HierarchyPath() +
               "' already has a Rigidbody; the second one does nothing");
    return;
  }
  auto owned = std::make_unique<BodyRec>();
  BodyRec& body = *owned;
  body.rigidbody = &rb;
  body.transform = &rb.transform();
  body.objectId = objectId;
  body.compound = std::make_unique<btCompoundShape>(true);
  // The mass and inertia of 1 are placeholders that ApplyBodySettings replaces before the body is
  // first added to the world.
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, body.compound.get(),
                                                btVector3(1, 1, 1));
  body.body = std::make_unique<btRigidBody>(info);
  // Without this flag Bullet would overwrite the body's gravity with the world's, which is zero,
  // whenever the body is added to the world.
  body.body->setFlags(body.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.tag.body = &body;
  body.tag.compound = true;
  body.tag.layer = rb.gameObject().layer();
  body.body->setUserPointer(&body.tag);
  rb.rec_ = &body;
  bodyByObject[objectId] = &body;
  bodies.push_back(std::move(owned));
  // Comes before the velocities because it decides whether the body is kinematic. Being forced, it
  // does not reset the velocity as a later change of mode does.
  ApplyBodySettings(body, true);
  if (!body.kinematic) {
    // Applies the velocities stored on the component before it had a Bullet body; they are cleared
    // below so that they are used once.
    body.body->setLinearVelocity(Bt(rb.pendingVelocity_));
    body.body->setAngularVelocity(Bt(rb.pendingAngularVelocity_));
  }
  rb.pendingVelocity_ = {};
  rb.pendingAngularVelocity_ = {};
  // Colliders on this object or below it may now belong to the new body. EnsureStructure looks for
  // their owners again before it builds anything.
  ownersDirty = true;
  QueueDirty(body);
  watchValid = false;
}

void WorldImpl::RemoveBody(Rigidbody& rb) {
  BodyRec* body = rb.rec_;
  if (!body) return;
  watchValid = false;
  for (auto& c : colliders)
    if (c->owner == body) {
      // Must run while owner is still set, since it clears the collider's slot in that body.
      Unhome(*c);
      c->owner = nullptr;
      c->shapeDirty = true;
      QueueDirty(*c);
    }
  if (body->inWorld) RemoveFromWorld(*body->body);
  body->inWorld = false;
  bodyByObject.erase(body->objectId);
  // Comes after the loop above, because Unhome queues the owner again and would leave a pointer to
  // a destroyed record in the list.
  std::erase(dirtyBodies, body);
  rb.rec_ = nullptr;
  auto it =
      std::find_if(bodies.begin(), bodies.end(), [body](const auto& p) { return p.get() == body; });
  if (it != bodies.end()) bodies.erase(it);
  ownersDirty = true;
}

BodyRec* WorldImpl::FindOwner(const GameObject& go) const {
  if (bodyByObject.empty()) return nullptr;
  // Starts at the object itself and walks up, so the nearest body wins when bodies are nested.
  for (const GameObject* g = &go; g; g = g->parentObject()) {
    auto it = bodyByObject.find(g->GetInstanceID());
    if (it != bodyByObject.end()) return it->second;
  }
  return nullptr;
}

void WorldImpl::UpdateOwner(ColliderRec& rec, bool force) {
  Collider* c = rec.collider.get();
  if (!c) return;
  const GameObject& go = c->gameObject();
  // The chain is the list of instance ids from the object up to its root. While it is unchanged
  // the owner cannot have changed through re-parenting; force is for the other cause, a body added
  // or removed.
  bool same = !force;
  if (same) {
    size_t i = 0;
    for (const GameObject* g = &go; g; g = g->parentObject(), ++i)
      if (i >= rec.chain.size() || rec.chain[i] != g->GetInstanceID()) {
        same = false;
        break;
      }
    if (same && i != rec.chain.size()) same = false;
  }
  if (same) return;
  rec.chain.clear();
  for (const GameObject* g = &go; g; g = g->parentObject()) rec.chain.push_back(g->GetInstanceID());
  BodyRec* owner = FindOwner(go);
  if (owner == rec.owner) return;
  // Has to come before the new owner is stored: it removes the collider from the old body's
  // compound.
  Unhome(rec);
  rec.owner = owner;
  // The shape itself can depend on the owner, since a mesh under a simulated body is built in
  // another form.
  rec.shapeDirty = true;
  QueueDirty(rec);
}

// ---- placing colliders --------------------------------------------------------------------

void WorldImpl::AddToWorld(btRigidBody& obj) {
  // An object no body owns is static: it never pairs with another one (PairFilter), so it
  // joins the static group, which the broadphase never tests against itself.
  const ObjectTag* tag = TagOf(static_cast<btCollisionObject*>(&obj));
  if (tag && !tag->body)
    world->addRigidBody(&obj, btBroadphaseProxy::StaticFilter,
                        btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  else
    world->addRigidBody(&obj, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void WorldImpl::RemoveFromWorld(btRigidBody& obj) {
  if (obj.isInWorld()) world->removeRigidBody(&obj);
}

void WorldImpl::Unhome(ColliderRec& rec) {
  if (rec.inCompound) {
    rec.inCompound = false;
    if (rec.owner) {
      auto& kids = rec.owner->children;
      // The slot is cleared and not erased, so the indices of the other children still match the
      // Bullet compound until it is rebuilt. The identity test avoids clearing a slot that now
      // belongs to another collider.
      if (rec.childIndex >= 0 && size_t(rec.childIndex) < kids.size() &&
          kids[size_t(rec.childIndex)] == &rec)
        kids[size_t(rec.childIndex)] = nullptr;
      QueueDirty(*rec.owner);
    }
  }
  rec.childIndex = -1;
  if (rec.object) {
    RemoveFromWorld(*rec.object);
    rec.object.reset();
  }
  if (rec.wokenStatic) {
    rec.wokenStatic = false;
    std::erase(wokenStatics, &rec);
  }
  // Leaves the collider without a place in the world; EnsureStructure gives it one once it is
  // queued, unless it is being removed.
  rec.homeDirty = true;
}

void WorldImpl::BuildShape(ColliderRec& rec) {
  rec.shapeDirty = false;
  rec.homeDirty = true;
  Collider* c = rec.collider.get();
  Transform* t = rec.transform.get();
  if (!c || !t) return;
  ShapeDesc desc;
  c->DescribeShape(desc);
  Vector3 scale = t->lossyScale();
  // True for solid colliders on simulated bodies. Triggers and colliders on kinematic bodies can
  // keep a triangle mesh.
  bool forDynamic = rec.owner && !rec.owner->kinematic && !c->isTrigger();
  BuiltShape built = BuildBulletShape(desc, scale, forDynamic);
  // The owner's current compound may still point to the old shape, and the shape may read the old
  // mesh arrays, so both are set aside until EnsureStructure has rebuilt the compounds.
  if (rec.shape) retiredShapes.push_back(std::move(rec.shape));
  if (rec.mesh) retiredMeshes.push_back(std::move(rec.mesh));
  rec.shape = std::move(built.shape);
  rec.mesh = std::move(built.mesh);
  rec.offset = built.offset;
  rec.concave = built.concave;
  // Records what the shape was built from, so that DetectChanges and SyncColliders can tell when
  // it is out of date.
  rec.built = desc;
  rec.builtScale = scale;
  rec.builtTrigger = c->isTrigger();
  rec.builtForDynamicBody = forDynamic;
  // Warned once per record, because the shape is built again each time the collider or its scale
  // changes.
  if (built.usedHull && !rec.warnedConcave) {
    rec.warnedConcave = true;
    Log::Warning("MeshCollider on '" + c->gameObject().HierarchyPath() +
                 "': a simulated Rigidbody cannot carry a non-convex mesh; using its convex "
                 "hull");
  }
}

void WorldImpl::PlaceStandalone(ColliderRec& rec, bool teleport) {
  Transform* t = rec.transform.get();
  if (!t || !rec.object) return;
  Vector3 p = t->position();
  Quaternion q = t->rotation();
  btTransform wt(Bt(q), Bt(p + q * rec.offset));
  rec.object->setWorldTransform(wt);
  // For a kinematic object Bullet takes velocity from the difference between this pose and the
  // world pose. Leaving it alone on a plain sync lets a carried object appear to move instead of
  // jump.
  if (teleport || !rec.owner) rec.object->setInterpolationWorldTransform(wt);
  // There is no handle until the object has been added to the world, and adding it computes the
  // box anyway.
  if (rec.object->getBroadphaseHandle()) world->updateSingleAabb(rec.object.get());
  rec.seen = t->localToWorldMatrix();
  rec.seenValid = true;
}

void WorldImpl::Home(ColliderRec& rec) {
  rec.homeDirty = false;
  Collider* c = rec.collider.get();
  if (!c || !rec.shape) return;  // nothing to collide with (an empty mesh)
  // Triggers need their own object because the flag for no contact response belongs to a whole
  // object, and concave shapes stay apart so that hit indices in a compound mean children.
  if (rec.owner && !rec.builtTrigger && !rec.concave) {
    rec.inCompound = true;
    QueueDirty(*rec.owner);
    return;
  }
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, rec.shape.get());
  rec.object = std::make_unique<btRigidBody>(info);
  int flags = rec.object->getCollisionFlags();
  // Mass 0 makes the object static; one carried by a body moves with it, so it is marked kinematic
  // instead.
  if (rec.owner)
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
  if (rec.builtTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rec.object->setCollisionFlags(flags);
  rec.tag = ObjectTag{};
  rec.tag.single = &rec;
  rec.tag.body = rec.owner;
  rec.tag.trigger = rec.builtTrigger;
  rec.tag.layer = c->gameObject().layer();
  rec.object->setUserPointer(&rec.tag);
  // Bullet skips a pair when both objects sleep. Keeping this one awake means a trigger carried by
  // a body goes on noticing what it touches.
  if (rec.owner) rec.object->forceActivationState(DISABLE_DEACTIVATION);
  // Placed before it is added, so its first broadphase box is already in the right spot.
  PlaceStandalone(rec, true);
  AddToWorld(*rec.object);
}

// The collider's pose in the frame of its body's object (unscaled), shape offset included.
static btTransform RelativePose(const Transform& bodyT, const Transform& colT, Vector3 offset) {
  // The scale is left out because it is built into the shape. With no rotation or offset, a body
  // at x = 1 and a collider at x = 3 give a relative x of 2.
  Quaternion bqi = Quaternion::Inverse(bodyT.rotation());
  Quaternion cq = colT.rotation();
  Quaternion rq = (bqi * cq).normalized();
  Vector3 rp = bqi * (colT.position() - bodyT.position()) + rq * offset;
  return btTransform(Bt(rq), Bt(rp));
}

void WorldImpl::RebuildCompound(BodyRec& body) {
  body.compoundDirty = false;
  Transform* bt = body.transform.get();
  if (!bt || !body.rigidbody) return;
  // The body leaves the world while its shape, mass and pose are replaced; adding it back below
  // also filters its pairs afresh.
  if (body.inWorld) RemoveFromWorld(*body.body);
  body.inWorld = false;

  std::vector<ColliderRec*> kids;
  std::vector<btTransform> rel;
  for (auto& c : colliders)
    if (c->owner == &body && c->inCompound && c->shape) {
      Transform* ct = c->transform.get();
      if (!ct) continue;
      kids.push_back(c.get());
      rel.push_back(RelativePose(*bt, *ct, c->offset));
    }
  // Centre of mass: the children's boxes, weighted by volume.
  btVector3 sum(0, 0, 0);
  btScalar volume = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    btVector3 mn, mx;
    kids[i]->shape->getAabb(rel[i], mn, mx);
    btVector3 e = mx - mn;
    // The floor keeps a perfectly flat box from having no weight, so the division below has a
    // volume above zero whenever there is a child.
    btScalar v = std::max(btScalar(e.x() * e.y() * e.z()), btScalar(1e-9));
    sum += (mn + mx) * (btScalar(0.5) * v);
    volume += v;
  }
  // A box of volume 1 centred at x = 0 and one of volume 3 centred at x = 4 give (0 + 12) / 4 = 3.
  // A body without children uses its own origin.
  btVector3 com = volume > 0 ? sum / volume : btVector3(0, 0, 0);

  auto compound = std::make_unique<btCompoundShape>(true, int(kids.size()));
  for (size_t i = 0; i < kids.size(); ++i) {
    btTransform ct = rel[i];
    // Bullet takes the body's origin as the centre of mass, so the children are shifted by -com
    // here and the body by +com below, which leaves the shapes where they were.
    ct.setOrigin(ct.getOrigin() - com);
    compound->addChildShape(ct, kids[i]->shape.get());
    // Must match the order of addChildShape and of body.children, since hits, contacts and
    // PlaceChild find colliders by this number.
    kids[i]->childIndex = int32_t(i);
    kids[i]->seen = kids[i]->transform->localToWorldMatrix();
    kids[i]->seenValid = true;
  }
  body.children = kids;
  body.body->setCollisionShape(compound.get());
  if (body.compound) retiredCompounds.push_back(std::move(body.compound));
  body.compound = std::move(compound);
  body.com = ToEngine(com);
  // Called once the new compound is in place, because the inertia is computed from it.
  ApplyMass(body);

  Quaternion q = bt->rotation();
  btTransform wt(Bt(q), Bt(bt->position() + q * body.com));
  body.body->setWorldTransform(wt);
  body.body->setInterpolationWorldTransform(wt);
  body.seen = bt->localToWorldMatrix();
  body.seenValid = true;
  // Remembers the pose just given to Bullet, so WriteBack can leave the transform alone if the
  // step does not move the body.
  PoseOf(wt, body.written);
  body.writtenValid = true;
  AddToWorld(*body.body);
  body.inWorld = true;
  if (!body.kinematic && !body.sleepRequested) body.body->activate(true);
}

void WorldImpl::ApplyMass(BodyRec& body) {
  Rigidbody* rb = body.rigidbody.get();
  btRigidBody& b = *body.body;
  int flags = b.getCollisionFlags();
  if (body.kinematic || !rb) {
    b.setMassProps(0, btVector3(0, 0, 0));
    // Set after setMassProps, which marks a body of mass 0 as static; the flags read at the top
    // are written back without that mark.
    b.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                        btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    // Bullet takes mass 0 to mean an immovable body, so a simulated one gets at least a tiny mass.
    btScalar m = std::max(rb->mass, 1e-6f);
    btVector3 inertia(0, 0, 0);
    if (body.compound && body.compound->getNumChildShapes() > 0)
      body.compound->calculateLocalInertia(m, inertia);
    else
      inertia = btVector3(1, 1, 1) * (btScalar(0.1) * m);  // a ball of radius 0.5
    b.setCollisionFlags(
        flags & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
    b.setMassProps(m, inertia);
  }
  b.updateInertiaTensor();
  // Keeps the component's own value and not the raised one. ApplyBodySettings compares the two,
  // and a mass of 0 would otherwise look changed every time.
  body.mass = rb ? rb->mass : 0;
  // Comes after the mass is set, since Bullet turns this acceleration into a force using the
  // current mass.
  b.setGravity(rb && rb->useGravity && !body.kinematic ? Bt(gravity) : btVector3(0, 0, 0));
}

void WorldImpl::ApplyBodySettings(BodyRec& body, bool force) {
  Rigidbody* rb = body.rigidbody.get();
  if (!rb) return;
  btRigidBody& b = *body.body;
  // A body moved by something other than physics is treated as kinematic even when its own field
  // says otherwise.
  bool kinematic = rb->isKinematic || rb->drivenExternally();
  bool modeChanged = force || !body.applied || kinematic != body.kinematic;
  if (modeChanged) {
    bool wasIn = body.inWorld;
    // The pair filter reads tag.dynamic when pairs form, so the body leaves the world before that
    // changes and joins it again afterwards.
    if (wasIn) RemoveFromWorld(b);
    body.kinematic = kinematic;
    body.tag.dynamic = !kinematic;
    ApplyMass(body);
    // Either way the body starts still: a kinematic one has no velocity of its own, and
    // one leaving kinematic control must not keep the speed it was moved at.
    if (!force) {
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
    }
    if (wasIn) AddToWorld(b);  // filtered again for the new kind
    // Meshes change form between kinematic and simulated bodies.
    for (auto& c : colliders)
      if (c->owner == &body && c->built.kind == ShapeKind::TriangleMesh) {
        c->shapeDirty = true;
        QueueDirty(*c);
      }
  } else if (!kinematic && rb->mass != body.mass) {
    ApplyMass(body);
  }
  if (modeChanged || rb->useGravity != body.gravity || body.gravityVersion != gravityVersion) {
    body.gravity = rb->useGravity;
    body.gravityVersion = gravityVersion;
    b.setGravity(rb->useGravity && !kinematic ? Bt(gravity) : btVector3(0, 0, 0));
  }
  // Step sets the stored drag to -1 when the step length changes, which leads here, because
  // damping depends on that length.
  if (modeChanged || rb->drag != body.drag || rb->angularDrag != body.angularDrag) {
    body.drag = rb->drag;
    body.angularDrag = rb->angularDrag;
    b.setDamping(ToDamping(rb->drag, lastStep), ToDamping(rb->angularDrag, lastStep));
  }
  int32_t cons = int32_t(rb->constraints);
  if (modeChanged || cons != body.constraints) {
    body.constraints = cons;
    // A factor of 0 cancels motion on an axis: FreezePositionX alone gives a linear factor of (0,
    // 1, 1).
    auto keep = [cons](RigidbodyConstraints c) { return (cons & int32_t(c)) ? 0.0f : 1.0f; };
    b.setLinearFactor(btVector3(keep(RigidbodyConstraints::FreezePositionX),
                                keep(RigidbodyConstraints::FreezePositionY),
                                keep(RigidbodyConstraints::FreezePositionZ)));
    b.setAngularFactor(btVector3(keep(RigidbodyConstraints::FreezeRotationX),
                                 keep(RigidbodyConstraints::FreezeRotationY),
                                 keep(RigidbodyConstraints::FreezeRotationZ)));
  }
  bool noSleep = kinematic || body.drivenByCode;
  if (modeChanged || noSleep != body.noSleep) {
    body.noSleep = noSleep;
    // A requested sleep is left standing; Wake applies noSleep when that sleep ends.
    if (!body.sleepRequested) {
      b.forceActivationState(noSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
      b.setDeactivationTime(0);
    }
  }
  body.applied = true;
}

void WorldImpl::Wake(BodyRec& body) {
  body.sleepRequested = false;
  // Forced, because Bullet's ordinary setter does not leave DISABLE_DEACTIVATION. The timer is
  // reset so the body does not fall asleep again at once.
  body.body->forceActivationState(body.noSleep ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body.body->setDeactivationTime(0);
}

// ---- synchronising -----------------------------------------------------------------------

void WorldImpl::EnsureStructure() {
  // The order of the stages matters: owners decide how shapes are built, shapes decide where
  // colliders go, and placing colliders queues the compounds that are rebuilt last.
  if (ownersDirty) {
    ownersDirty = false;
    for (auto& c : colliders) UpdateOwner(*c, true);
  }
  if (!dirtyColliders.empty()) {
    std::vector<ColliderRec*> list;
    list.swap(dirtyColliders);
    for (ColliderRec* r : list) {
      r->queuedDirty = false;
      // BuildShape sets homeDirty, so a collider with a new shape also goes through the placing
      // step below.
      if (r->shapeDirty) {
        Unhome(*r);
        BuildShape(*r);
      }
      if (r->homeDirty) {
        Unhome(*r);
        Home(*r);
      }
    }
  }
  if (!dirtyBodies.empty()) {
    std::vector<BodyRec*> list;
    // Swapped out so that the member list is empty and can take new entries while this one is
    // worked through.
    list.swap(dirtyBodies);
    for (BodyRec* b : list) {
      b->queuedDirty = false;
      if (b->compoundDirty) RebuildCompound(*b);
    }
  }
  // Freed only now that the compounds have been rebuilt and point to the new shapes. Compounds go
  // before the shapes they name, and shapes before the mesh arrays they read.
  retiredCompounds.clear();
  retiredShapes.clear();
  retiredMeshes.clear();
}

// Taking an object out drops its pairs, and adding it back makes Bullet ask PairFilter about them
// again.
void WorldImpl::RefilterAll() {
  refilterAll = false;
  for (auto& c : colliders)
    if (c->object && c->object->isInWorld()) {
      RemoveFromWorld(*c->object);
      AddToWorld(*c->object);
    }
  for (auto& b : bodies)
    if (b->inWorld) {
      RemoveFromWorld(*b->body);
      AddToWorld(*b->body);
    }
}

// Finds changes by comparing, because fields such as mass or a layer can be set without a call
// into this class. It runs in a full sync, so such changes reach Bullet at the next step and not
// at a query.
void WorldImpl::DetectChanges() {
  if (refilterAll) RefilterAll();
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Rigidbody* rb = b.rigidbody.get();
    if (!rb) continue;
    ApplyBodySettings(b, false);
    int layer = rb->gameObject().layer();
    if (layer != b.tag.layer) {
      // The tag is updated before the body is added back, since the filter reads the layer from
      // it.
      b.tag.layer = layer;
      if (b.inWorld) {
        RemoveFromWorld(*b.body);
        AddToWorld(*b.body);
      }
    }
  }
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    Collider* col = c.collider.get();
    if (!col) continue;
    UpdateOwner(c, false);
    if (!c.shapeDirty) {
      ShapeDesc d;
      col->DescribeShape(d);
      if (!d.SameAs(c.built) || col->isTrigger() != c.builtTrigger) {
        c.shapeDirty = true;
        QueueDirty(c);
      }
    }
    if (c.object) {
      int layer = col->gameObject().layer();
      if (layer != c.tag.layer) {
        c.tag.layer = layer;
        RemoveFromWorld(*c.object);
        AddToWorld(*c.object);
      }
    }
  }
}

void WorldImpl::SyncBodies(bool full) {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Transform* t = b.transform.get();
    Rigidbody* rb = b.rigidbody.get();
    if (!b.inWorld || !t || !rb) continue;
    // Requested moves wait for a step, which gives them a duration; a query leaves them pending.
    bool move = full && (b.hasMovePosition || b.hasMoveRotation);
    const Matrix4x4& m = t->localToWorldMatrix();
    if (!move && b.seenValid && SameMatrix(m, b.seen)) continue;
    Vector3 p = t->position();
    Quaternion q = t->rotation();
    bool teleport = true;
    if (move) {
      if (b.hasMovePosition) p = b.movePosition;
      if (b.hasMoveRotation) q = b.moveRotation.normalized();
      b.hasMovePosition = b.hasMoveRotation = false;
      b.moveToWrite = true;  // the transform learns the new pose after the step
      // Keeping the old interpolation pose lets Bullet see the move as velocity: 0.1 units in a
      // step of 0.02 is 5 units a second, which pushes what it touches. With a teleport the body
      // appears to stand still.
      if (b.kinematic) teleport = false;
    } else if (b.kinematic && rb->drivenExternally()) {
      teleport = false;  // the agent moves it: let Bullet see the motion as velocity
    }
    // Bullet's pose is that of the centre of mass, so the rotated com is added here and taken off
    // again in WriteBack.
    btTransform wt(Bt(q), Bt(p + q * b.com));
    b.body->setWorldTransform(wt);
    if (teleport) b.body->setInterpolationWorldTransform(wt);
    // A sleeping body moved by code must notice that its support may be gone.
    if (!b.kinematic) Wake(b);
    world->updateSingleAabb(b.body.get());
    // For a requested move this is still the old matrix; WriteBack replaces it when the transform
    // gets the new pose.
    b.seen = m;
    b.seenValid = true;
    PoseOf(wt, b.written);
    b.writtenValid = true;
  }
}

// Moves one child inside the compound without a rebuild. The centre of mass and inertia stay as
// the last RebuildCompound set them, which is why the stored com is subtracted.
void WorldImpl::PlaceChild(ColliderRec& rec) {
  BodyRec* body = rec.owner;
  Transform* ct = rec.transform.get();
  if (!body || !ct || !body->compound || rec.childIndex < 0 ||
      rec.childIndex >= body->compound->getNumChildShapes())
    return;
  Transform* bt = body->transform.get();
  if (!bt) return;
  btTransform rel = RelativePose(*bt, *ct, rec.offset);
  rel.setOrigin(rel.getOrigin() - Bt(body->com));
  body->compound->updateChildTransform(rec.childIndex, rel, true);
  if (body->inWorld) world->updateSingleAabb(body->body.get());
  rec.seen = ct->localToWorldMatrix();
  rec.seenValid = true;
}

void WorldImpl::SyncColliders() {
  bool rebuild = false;
  for (auto& cp : colliders) {
    ColliderRec& r = *cp;
    // A collider still waiting for its shape or place takes its pose from the transform when it is
    // built.
    if (!r.shape || r.shapeDirty || r.homeDirty) continue;
    Transform* t = r.transform.get();
    if (!t) continue;
    const Matrix4x4& m = t->localToWorldMatrix();
    if (r.seenValid && SameMatrix(m, r.seen)) continue;
    Vector3 s = t->lossyScale();
    // Scale is built into the shape, so a new scale needs a new shape and not just a new pose.
    if (!(s == r.builtScale)) {
      r.shapeDirty = true;
      QueueDirty(r);
      rebuild = true;
      continue;
    }
    if (r.inCompound) {
      PlaceChild(r);
    } else if (r.object) {
      PlaceStandalone(r, false);
      if (!r.owner && !r.wokenStatic) {
        // A static moved by code: let Bullet look at its pairs for one step, even with
        // sleeping bodies.
        r.wokenStatic = true;
        r.object->setActivationState(ACTIVE_TAG);
        wokenStatics.push_back(&r);
      }
    }
  }
  // Done after the loop so that several rescaled colliders share one rebuild, and before returning
  // so that the query about to run sees the new shapes.
  if (rebuild) EnsureStructure();
}

void WorldImpl::RestoreWokenStatics() {
  for (ColliderRec* r : wokenStatics) {
    r->wokenStatic = false;
    // Puts the object back in the state Bullet gives static objects when they are added, now that
    // the step has looked at its pairs.
    if (r->object) r->object->setActivationState(ISLAND_SLEEPING);
  }
  wokenStatics.clear();
}

// A step passes full to pick up component settings and pending moves too. Structure comes before
// poses, because SyncBodies and SyncColliders place what has already been built.
void WorldImpl::Sync(bool full, bool transforms) {
  if (full) DetectChanges();
  EnsureStructure();
  if (transforms) {
    // An invalid list may name transforms that no longer exist, so it is rebuilt without being
    // read.
    WatchResult change = watchValid ? CheckWatch() : WatchResult::Reparented;
    SyncBodies(full);
    SyncColliders();
    RefreshWatch(change == WatchResult::Reparented);
    epochSeen = Runtime::Current().transformEpoch;
  }
}

void WorldImpl::SyncForQuery() {
  // Runs even with auto sync off, so a query sees colliders that were just added and none that
  // were removed.
  EnsureStructure();
  if (!autoSyncTransforms) return;
  // No transform anywhere changed since the last look: nothing to compare.
  const uint64_t epoch = Runtime::Current().transformEpoch;
  if (watchValid && epoch == epochSeen) return;
  WatchResult change = watchValid ? CheckWatch() : WatchResult::Reparented;
  // Stored even when nothing watched has moved. The epoch also rises for transforms that place no
  // collider, and the next query need not walk the list for the same change again.
  epochSeen = epoch;
  if (change == WatchResult::Same) return;
  SyncBodies(false);
  SyncColliders();
  RefreshWatch(change == WatchResult::Reparented);
}

// Non-zero when two values differ in any bit (branch-free: this runs for every node).
template <class T>
static uint32_t BitsDiffer(const T& a, const T& b) {
  // Whole 32-bit words are compared, so the size must divide evenly. Comparing bits makes 0 and -0
  // differ, which costs at most a needless sync.
  static_assert(sizeof(T) % 4 == 0);
  uint32_t x[sizeof(T) / 4], y[sizeof(T) / 4];
  std::memcpy(x, &a, sizeof(T));
  std::memcpy(y, &b, sizeof(T));
  uint32_t d = 0;
  for (size_t i = 0; i < sizeof(T) / 4; ++i) d |= x[i] ^ y[i];
  return d;
}

WorldImpl::WatchResult WorldImpl::CheckWatch() const {
  WatchResult result = WatchResult::Same;
  uint32_t moved = 0;
  for (const WatchNode& n : watch) {
    // A re-parented node ends the walk before anything above it is read.
    if (n.object->parentObject() != n.parent) return WatchResult::Reparented;
    const Transform& t = *n.transform;
    // Results are gathered and tested after the loop, so a re-parenting further down the list
    // still takes priority over a plain move.
    moved |= BitsDiffer(t.localPosition(), n.position) | BitsDiffer(t.localRotation(), n.rotation) |
             BitsDiffer(t.localScale(), n.scale);
  }
  return moved ? WatchResult::Moved : result;
}

void WorldImpl::RefreshWatch(bool rebuild) {
  auto fill = [](WatchNode& n) {
    const Transform& t = *n.transform;
    n.object = &t.gameObject();
    n.parent = n.object->parentObject();
    n.position = t.localPosition();
    n.rotation = t.localRotation();
    n.scale = t.localScale();
  };
  if (rebuild || !watchValid) {
    watch.clear();
    std::unordered_set<const Transform*> seenNodes;  // membership only, never walked
    auto addChain = [&](const Transform* t) {
      // Stops at the first transform already listed, since its ancestors are listed too. A
      // thousand walls under one root object give 1001 nodes, not 2000.
      for (; t && seenNodes.insert(t).second; t = t->parent())
        watch.push_back({t, nullptr, nullptr, {}, {}, {}});
    };
    for (auto& c : colliders) addChain(c->transform.get());
    for (auto& b : bodies) addChain(b->transform.get());
    watchValid = true;
  }
  // The values are taken again after each sync, so the next CheckWatch compares with what Bullet
  // has been given.
  for (WatchNode& n : watch) fill(n);
}

void WorldImpl::WriteBack() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Transform* t = b.transform.get();
    if (!b.inWorld || !t) continue;
    const bool moved = b.moveToWrite;
    b.moveToWrite = false;
    // A kinematic body follows its transform, so there is nothing to write unless this step
    // carried out a requested move.
    if (b.kinematic && !moved) continue;
    const btTransform& wt = b.body->getWorldTransform();
    float pose[7];
    PoseOf(wt, pose);
    // A body that did not move, such as a sleeping one, leaves its transform untouched, which
    // avoids tiny changes from rounding.
    if (!moved && b.writtenValid && std::memcmp(pose, b.written, sizeof pose) == 0) continue;
    Quaternion q = Quaternion{pose[3], pose[4], pose[5], pose[6]}.normalized();
    Vector3 origin{pose[0], pose[1], pose[2]};
    // The reverse of SyncBodies: with com (0, 1, 0), no rotation and Bullet's origin at y = 3, the
    // object goes to y = 2.
    t->SetPositionAndRotation(origin - q * b.com, q);
    std::memcpy(b.written, pose, sizeof pose);
    b.writtenValid = true;
    // Without this the next sync would take the simulated motion for a move by code, teleport the
    // body and wake it.
    b.seen = t->localToWorldMatrix();
    b.seenValid = true;
    // The compound's children moved with the body; nothing to tell Bullet about them.
    for (ColliderRec* c : b.children)
      if (c)
        if (Transform* ct = c->transform.get()) {
          c->seen = ct->localToWorldMatrix();
          c->seenValid = true;
        }
  }
}

void WorldImpl::Step(float dt) {
  // A paused or negative step does nothing at all: no sync, no write-back and no trigger events.
  if (dt <= 0) return;
  if (dt != lastStep) {
    lastStep = dt;
    for (auto& b : bodies) b->drag = -1;  // damping depends on the step
  }
  Sync(true, true);
  // Zero substeps makes Bullet advance once by exactly dt, instead of dividing time into fixed
  // steps and interpolating.
  world->stepSimulation(dt, 0);
  WriteBack();
  RestoreWokenStatics();
  // Last, because game callbacks run here: transforms already hold the new poses, and changes made
  // by a callback are queued for the next sync.
  GatherAndDeliverTriggers();
}

Bounds WorldImpl::BoundsOf(ColliderRec& rec) {
  // May rebuild or move the shape, so the record is read after it.
  SyncForQuery();
  if (!rec.shape) return {};
  btTransform wt;
  if (rec.object) {
    wt = rec.object->getWorldTransform();
  } else if (rec.inCompound && rec.owner && rec.owner->compound && rec.childIndex >= 0 &&
             rec.childIndex < rec.owner->compound->getNumChildShapes()) {
    // The child's pose is relative to the centre of mass, as is the body's pose in the world, so
    // com does not appear here.
    wt = rec.owner->body->getWorldTransform() *
         rec.owner->compound->getChildTransform(rec.childIndex);
  } else {
    return {};
  }
  btVector3 mn, mx;
  rec.shape->getAabb(wt, mn, mx);
  Vector3 a = ToEngine(mn), b = ToEngine(mx);
  // Centre and half size: a box from 1 to 5 on an axis gives 3 and 2.
  return Bounds{(a + b) * 0.5f, (b - a) * 0.5f};
}

}  // namespace detail

// ---- the world as a runtime global --------------------------------------------------------

PhysicsWorld::PhysicsWorld() : runtime_(&Runtime::Current()) {
  impl_ = std::make_unique<detail::WorldImpl>(*runtime_);
  // Read before any body exists, so the first ones are created with the configured gravity and
  // layer matrix.
  impl_->LoadSettings(runtime_->contentDir() + "/Settings/Physics.json");
  runtime_->TakeFrameStep(FrameStep::PhysicsStep, "PhysicsWorld",
                          [this] { Step(Time::fixedDeltaTime()); });
  tCache = {runtime_, this};
}

PhysicsWorld::~PhysicsWorld() {
  // Cleared just when it points here, since the thread may by now have cached another runtime's
  // world.
  if (tCache.world == this) tCache = {};
  // The registered step captures this object, so it must be withdrawn before the object goes.
  runtime_->ReleaseFrameStep(FrameStep::PhysicsStep);
}

PhysicsWorld& PhysicsWorld::Current() {
  Runtime& rt = Runtime::Current();
  // Both parts are needed: the runtime may have changed since the last call, and the cache starts
  // out empty.
  if (tCache.runtime == &rt && tCache.world) return *tCache.world;
  PhysicsWorld& w = rt.Global<PhysicsWorld>();
  tCache = {&rt, &w};
  return w;
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }

}  // namespace engine
