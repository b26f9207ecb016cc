/*
 * Binds the sound catalogue's members to the names they carry in content, and finds the voice clip
 * for an enemy kind. Each registration pairs a text name with a member pointer, so the content
 * loader can fill the record; the lookup then searches the loaded voice entries.
 */
#include "game/core/data/sound_database.h"

#include "engine/content/type_registry.h"
#include "game/core/data/first_with_key.h"

ENGINE_REGISTER_RECORD(AlphaBestSound) {
  t.Field("characterType", &AlphaBestSound::characterType);
  t.Field("audioClip", &AlphaBestSound::audioClip);
}

// These strings are the keys content must use, spelled exactly as here. Renaming a key means
// changing the content with it, while the C++ member may have a different name.
ENGINE_REGISTER_RECORD(SoundDatabase) {
  t.Field("alphaBestSounds", &SoundDatabase::alphaBestSounds);
  t.Field("Bite", &SoundDatabase::Bite);
  t.Field("Knife", &SoundDatabase::Knife);
  t.Field("FWin", &SoundDatabase::FWin);
  t.Field("KillHost", &SoundDatabase::KillHost);
  t.Field("foot", &SoundDatabase::foot);
  t.Field("Tieng_thang_may_openlv", &SoundDatabase::Tieng_thang_may_openlv);
  t.Field("Tieng_thang_may_closelv", &SoundDatabase::Tieng_thang_may_closelv);
  t.Field("pickKey", &SoundDatabase::pickKey);
  t.Field("UnlockDoor", &SoundDatabase::UnlockDoor);
  t.Field("lazerDoor", &SoundDatabase::lazerDoor);
  t.Field("pickCoin", &SoundDatabase::pickCoin);
  t.Field("CollectCoin", &SoundDatabase::CollectCoin);
  t.Field("axit", &SoundDatabase::axit);
  t.Field("ball", &SoundDatabase::ball);
  t.Field("fireball", &SoundDatabase::fireball);
  t.Field("laser_gun", &SoundDatabase::laser_gun);
  t.Field("rocket", &SoundDatabase::rocket);
  t.Field("alert", &SoundDatabase::alert);
  t.Field("destrucion_glass_window", &SoundDatabase::destrucion_glass_window);
  t.Field("destrucion_wall", &SoundDatabase::destrucion_wall);
  t.Field("electro", &SoundDatabase::electro);
  t.Field("enemy_death", &SoundDatabase::enemy_death);
  t.Field("open_door", &SoundDatabase::open_door);
  t.Field("player_death", &SoundDatabase::player_death);
}

std::string SoundDatabase::GetCharacterSound(CharacterType type) const {
  const AlphaBestSound* s = FirstWithKey(alphaBestSounds, &AlphaBestSound::characterType, type);
  // FirstWithKey yields null when no entry has this kind. The clip is returned by value, so the
  // caller holds no reference into the catalogue.
  return s ? s->audioClip : std::string();
}
