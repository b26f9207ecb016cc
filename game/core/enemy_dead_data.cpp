/*
 * Names the kill payload's fields for content and writes the payload as JSON text.
 */
#include "game/core/enemy_dead_data.h"

#include "engine/content/type_registry.h"
#include "engine/core/trace.h"

ENGINE_REGISTER_RECORD(EnemyDeadData) {
  t.Field("goldReward", &EnemyDeadData::goldReward);
  t.Field("pos", &EnemyDeadData::pos);
}

std::string EnemyDeadData::ToJson() const {
  using engine::Trace::Number;
  // The position becomes an array, in x, y, z order.
  return "{\"goldReward\":" + Number(goldReward) + ",\"pos\":[" + Number(pos.x) + "," +
         Number(pos.y) + "," + Number(pos.z) + "]}";
}
