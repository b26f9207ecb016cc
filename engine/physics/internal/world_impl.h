#pragma once
// Internal: the physics world's records and its Bullet objects. Only the .cpp files of
// engine/physics include this. Bullet types are forward-declared; the .cpp files that
// touch them include Bullet themselves.
//
// How the engine maps onto Bullet:
//  - Every Rigidbody is one btRigidBody whose shape is a btCompoundShape holding the
//    solid colliders that belong to it (the nearest body above each collider).
//  - Every other collider is its own "standalone" btRigidBody: static when no body owns
//    it, kinematic and following its transform when a body does (trigger volumes, and
//    triangle meshes under kinematic bodies, which a compound could not name on a hit).
//  - Each Bullet object's user pointer is an ObjectTag saying which record it stands for.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/internal/shape_desc.h"

class btCollisionShape;
class btCompoundShape;
class btRigidBody;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btTransform;

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class Runtime;
class GameObject;
struct Bounds;

namespace detail {

struct BodyRec;
struct ColliderRec;
struct MeshStore;
struct PairFilter;

// Conversions, written as templates so this header needs no Bullet include.
template <class BtVec>
Vector3 ToEngine(const BtVec& v) {
  return {float(v.x()), float(v.y()), float(v.z())};
}
template <class BtQuat>
Quaternion ToEngineQ(const BtQuat& q) {
  return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

// What one Bullet collision object stands for (its user pointer).
struct ObjectTag {
  ColliderRec* single = nullptr;  // standalone object: its one collider
  BodyRec* body = nullptr;        // the body this object is, or the body it follows
  bool compound = false;          // a body's own object: its solid colliders are children
  bool trigger = false;
  bool dynamic = false;  // the compound of a simulated (non-kinematic) body
  int32_t layer = 0;     // for pair filtering, refreshed at every step
};

struct ColliderRec {
  ColliderRec();
  ~ColliderRec();

  Ref<Collider> collider;
  Ref<Transform> transform;
  InstanceId id = 0;
  BodyRec* owner = nullptr;       // nearest body on or above the collider's object
  std::vector<InstanceId> chain;  // ids of the object and its ancestors, when last checked

  // Shape as built.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<MeshStore> mesh;
  ShapeDesc built;
  Vector3 builtScale{1, 1, 1};
  bool builtTrigger = false;
  bool builtForDynamicBody = false;
  bool concave = false;  // a triangle mesh (never a compound child)
  Vector3 offset;        // shape centre from the object origin: object frame, scaled
  bool shapeDirty = true;
  bool homeDirty = true;
  bool queuedDirty = false;

  // Where it lives: a compound child of `owner` or its own object.
  bool inCompound = false;
  int32_t childIndex = -1;
  std::unique_ptr<btRigidBody> object;
  ObjectTag tag;
  bool wokenStatic = false;

  // World matrix of the transform when last synchronised.
  Matrix4x4 seen;
  bool seenValid = false;
  bool warnedConcave = false;
};

struct BodyRec {
  BodyRec();
  ~BodyRec();

  Ref<Rigidbody> rigidbody;
  Ref<Transform> transform;
  InstanceId objectId = 0;

  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  ObjectTag tag;
  std::vector<ColliderRec*> children;  // compound children by child index
  Vector3 com;                         // centre of mass in the object's rotated frame
  bool inWorld = false;
  bool compoundDirty = true;
  bool queuedDirty = false;

  // Settings last given to Bullet.
  bool applied = false;
  bool kinematic = false;
  float mass = 0, drag = -1, angularDrag = -1;
  bool gravity = true;
  int32_t constraints = -1;
  uint64_t gravityVersion = 0;
  bool noSleep = false;

  bool drivenByCode = false;  // velocity or force set by code: never deactivated
  bool sleepRequested = false;
  bool hasMovePosition = false, hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  bool moveToWrite = false;  // a kinematic move to copy to the transform after the step

  Matrix4x4 seen;
  bool seenValid = false;
  float written[7] = {};  // pose last written to the transform (origin, rotation)
  bool writtenValid = false;
};

// Two colliders by instance id, smaller first.
struct PairKey {
  InstanceId a = 0, b = 0;
  auto operator<=>(const PairKey&) const = default;
};

struct PairState {
  Ref<Collider> a, b;
  bool entered = false;  // enter has been (or is being) delivered
};

enum class TriggerPhase : int32_t { Enter, Stay, Exit };

struct TriggerEvent {
  PairKey key;
  TriggerPhase phase;
  Ref<Collider> a, b;
};

class WorldImpl {
 public:
  explicit WorldImpl(Runtime& runtime);
  ~WorldImpl();

  Runtime& runtime;

  // Bullet.
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<PairFilter> filter;

  // Records, in registration order (which the content and code decide: deterministic).
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::unordered_map<InstanceId, BodyRec*> bodyByObject;  // lookup only, never walked
  std::vector<ColliderRec*> dirtyColliders;
  std::vector<BodyRec*> dirtyBodies;
  std::vector<ColliderRec*> wokenStatics;
  std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;
  std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;
  std::vector<std::unique_ptr<MeshStore>> retiredMeshes;
  bool ownersDirty = false;
  bool refilterAll = false;

  // The quick test queries make before trusting Bullet: the local pose and parent of
  // every transform that places a collider or body (each tracked object and all its
  // ancestors), as last synchronised. Only when one differs are the records compared one
  // by one. It runs before every query, so it reads plain pointers rather than handles
  // (a handle costs one more memory read per node). They are safe to read: the list is
  // rebuilt whenever a collider or body comes or goes, and a parent change is noticed at
  // the re-parented node, which the list holds before its old ancestors, before anything
  // above it is read; an ancestor can only be freed once no tracked object hangs below.
  struct WatchNode {
    const Transform* transform;
    const GameObject* object;  // the transform's own object (fixed for its life)
    const GameObject* parent;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  enum class WatchResult { Same, Moved, Reparented };
  std::vector<WatchNode> watch;
  bool watchValid = false;
  WatchResult CheckWatch() const;
  void RefreshWatch(bool rebuild);

  // Settings.
  std::array<uint32_t, 32> ignore{};  // bit b of ignore[a]: layers a and b do not collide
  Vector3 gravity{0, -9.81f, 0};
  uint64_t gravityVersion = 1;
  bool queriesHitTriggers = false;
  bool autoSyncTransforms = true;
  uint64_t epochSeen = ~uint64_t(0);  // the runtime's transform epoch at the last sync
  float lastStep = 0.02f;

  // Trigger pairs whose enter was delivered (or is being delivered), by instance ids.
  std::map<PairKey, PairState> pairs;
  int delivering = 0;  // inside a delivery: exits of removed colliders wait for the event
  std::vector<TriggerEvent> deferredExits;

  // Registration (components call these from OnEnable / OnDisable).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(ColliderRec& rec);
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);

  // Brings Bullet up to date with the scene: structure (owners, shapes, compounds) and,
  // when `transforms`, every moved transform. `full` also reads settings and hierarchy.
  void Sync(bool full, bool transforms);
  void SyncForQuery();
  void Step(float dt);
  Bounds BoundsOf(ColliderRec& rec);
  // Ends a requested sleep and restores the body's sleeping policy.
  void Wake(BodyRec& body);

  bool LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return ((ignore[size_t(a)] >> b) & 1u) == 0;
  }
  void SetIgnore(int a, int b, bool ignoreIt);

  // The collider a Bullet object (and compound child index) stands for; nullptr when it
  // is gone or the index names nothing.
  static Collider* ColliderOf(const void* bulletObject, int childIndex);
  static const ObjectTag* TagOf(const void* bulletObject);

  // Trigger bookkeeping (physics_triggers.cpp).
  void GatherAndDeliverTriggers();
  void DropPairsOf(ColliderRec& rec, std::vector<TriggerEvent>& exits);
  void Deliver(const std::vector<TriggerEvent>& events, bool checkPairs);
  void DeliverOne(const TriggerEvent& e, bool checkPairs);

  void LoadSettings(const std::string& path);

 private:
  void EnsureStructure();
  void DetectChanges();
  void QueueDirty(ColliderRec& rec);
  void QueueDirty(BodyRec& body);
  void UpdateOwner(ColliderRec& rec, bool force);
  BodyRec* FindOwner(const GameObject& go) const;
  void Unhome(ColliderRec& rec);
  void Home(ColliderRec& rec);
  void BuildShape(ColliderRec& rec);
  void RebuildCompound(BodyRec& body);
  void ApplyBodySettings(BodyRec& body, bool force);
  void ApplyMass(BodyRec& body);
  void AddToWorld(btRigidBody& obj);
  void RemoveFromWorld(btRigidBody& obj);
  void PlaceStandalone(ColliderRec& rec, bool teleport);
  void PlaceChild(ColliderRec& rec);
  void SyncBodies(bool full);
  void SyncColliders();
  void WriteBack();
  void RefilterAll();
  void RestoreWokenStatics();
};

}  // namespace detail
}  // namespace engine
