#pragma once
// Breakable meshes. MeshDestroy shatters the mesh of its own object (OnObjectDestroy, as
// a TNT blast calls it): it plays `destroySound`, cuts the mesh `CutCascades` times by
// random planes (each round splits every part in two, mesh_cut.h), and puts every part in
// the world as an object of its own named like this one, with this object's pose and
// scale and materials, a convex mesh collider and a rigid body pushed by
// (part centre x `ExplodeForce`) at this object's position. This object is then destroyed.
//
// GlassWall is the breakable wall that any projectile or beam breaks (Explode).

#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "game/player/character_interfaces.h"

class MeshDestroy : public engine::Behaviour, public IDestroyable {
 public:
  engine::AudioClipPtr destroySound;
  int32_t CutCascades = 1;
  float ExplodeForce = 0;

  void OnObjectDestroy() override { DestroyMesh(); }
  // The objects the last shatter made (for tests and tools).
  const std::vector<engine::GameObject*>& parts() const { return parts_; }

 protected:
  void DestroyMesh();

 private:
  bool destroyed_ = false;
  std::vector<engine::GameObject*> parts_;
};

class GlassWall : public MeshDestroy, public IExplodable {
 public:
  void Explode() override { DestroyMesh(); }
};
