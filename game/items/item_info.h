#pragma once
// Value records of the items' tuning. The items themselves use fixed amounts (a full heal,
// +5 speed, half the maximum health as armour); these records only carry the numbers a
// designer may set on an item, and nothing fills or reads them yet.

struct ItemHPInfo {
  int HPPlus = 0;
};

struct ItemSpeedInfo {
  int Speed = 0;
  float TimeEffect = 0;
};

struct ItemDamageInfo {
  int Damage = 0;
  float TimeEffect = 0;
};

struct ItemPowerInfo {
  int Speed = 0;
  int Damage = 0;
  int HPPlus = 0;
  float TimeEffect = 0;
};
