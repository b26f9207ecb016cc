#pragma once
// Scene queries and world settings, in the vocabulary game code speaks:
//
//   RaycastHit hit;
//   if (Physics::Raycast(eye, dir, hit, range, obstacleMask) &&
//       hit.collider->transform().IsChildOf(target.transform())) { ... }
//
// Queries see the scene as it is at the call: transforms moved by code since the last
// physics step are brought into the world first (see autoSyncTransforms). They skip
// trigger colliders unless asked (queriesHitTriggers is false by default) and skip
// colliders that are disabled or whose object is inactive. Results hold raw pointers,
// valid for the rest of the frame. Layers are each collider's own object's layer.
//
// Layer collisions: every pair of layers collides unless content/Settings/Physics.json
// or IgnoreLayerCollision says otherwise:
//
//   {"gravity": [0, -9.81, 0], "queriesHitTriggers": false,
//    "ignore": [["Player", "PlayerBullet"], [8, 9]]}
//
// Layers are given by name (content/Settings/Layers.json) or number 0-31. The matrix
// applies to bodies colliding (a body counts as its own object's layer, whatever the
// layers of the colliders it carries) and to trigger events (each collider's own layer),
// never to queries (they take a mask).

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggerInteraction : int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;

  // The hit collider's rigid body when it has one (nearest body above it), else nullptr.
  Rigidbody* rigidbody() const;
  // The body's transform when the collider has a body, else the collider's own: test
  // `collider->transform()` to know which object was hit.
  Transform* transform() const;
};

namespace Physics {

inline constexpr float Infinity = std::numeric_limits<float>::infinity();
// The default mask: every layer.
inline constexpr int32_t AllLayers = LayerMask::Everything;

// Closest hit along the ray (direction need not be normalised; a zero one hits nothing).
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Infinity,
             int32_t layerMask = AllLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
             int32_t layerMask = AllLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Every collider along the ray (its nearest hit each), nearest first.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                   int32_t layerMask = AllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// A sphere swept along the ray; colliders it overlaps at the start are not reported.
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                float maxDistance = Infinity, int32_t layerMask = AllLayers,
                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Colliders touching or inside the sphere, in instance-id order.
std::vector<Collider*> OverlapSphere(
    Vector3 center, float radius, int32_t layerMask = AllLayers,
    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool CheckSphere(Vector3 center, float radius, int32_t layerMask = AllLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// Enabled colliders on active objects, in instance-id order (tools, the nav mesh build).
std::vector<Collider*> ActiveColliders();

void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);

Vector3 gravity();
void SetGravity(Vector3 g);
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);
// On (the default): every query first brings transforms moved by code into the world.
// That check reads the local pose of every transform that places a collider (a few
// nanoseconds each): code making many queries in a row over a large static scene may
// turn it off and call SyncTransforms() after moving things. Off: queries see the poses
// of the last step or of the last SyncTransforms() call.
bool autoSyncTransforms();
void SetAutoSyncTransforms(bool on);
void SyncTransforms();

}  // namespace Physics

}  // namespace engine
