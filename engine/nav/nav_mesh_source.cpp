/*
 * Registers the source shape's size and center as fields content can set.
 */
#include "engine/nav/nav_mesh_source.h"

#include "engine/content/type_registry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(NavMeshSource) {
  t.Field("size", &NavMeshSource::size);
  t.Field("center", &NavMeshSource::center);
}

}  // namespace engine
