#pragma once
// BotView: what the bot reads of a running level, by the names the map and the game give
// things: the floor grid from the navigation mesh, the walls and crates under the map's
// Walls and Cover, the pieces under Pieces by their tags (locked doors, laser doors, glass,
// TNT, keys, security cameras), the guards of the enemy registry with their vision, the
// scene's player and its host, and the map manager's win point. It only reads: nothing it
// calls changes what the game does next.

#include <string>
#include <vector>

#include "game/bot/bot_planner.h"
#include "game/enemies/enemy.h"

class PlayerController;

namespace bot {

struct GuardView {
  int id = 0;
  Enemy* enemy = nullptr;
  std::string name;  // "Enemy D #3": the object's name and its place in the registry
  Vec2 pos;
  EnemyState state = EnemyState::Patrol;
  bool watching = false;  // its vision is live (not dead, not taken, not an ally)
  bool takeable = false;  // the parasite may still bite it
  bool hunting = false;   // chasing the player
  Sight sight;
  float reach = 0;     // its weapon's range (rangeAtk)
  std::string weapon;  // "MeleeAttack", "ShootAttack", "LazerAttack", "RocketAttack"
  // A boss level: a guard bitten into an ally fights for the player while it lives.
  bool ally = false;
  float hp = 0;
};

struct PieceView {
  bool fightable = false;  // a boss: carries a component the bite can wound
  float hp = 0;            // a boss's hit points
  bool dead = false;       // a boss brought down
  std::string tag;         // "LockDoor", "LaserDoor", "GlassWall", "TNT", "Door", "Key", ...
  Vec2 pos;
  Box2 box;  // its footprint
  // A boss's fight: how far it looks for someone to fight (the nearest of the player and
  // the allies within it), its weapon's reach, its full health, whether it is breaking off
  // to a waypoint (it strikes no one then), and whom it fights now.
  float lookRadius = 0;
  float reach = 0;
  float totalHp = 0;
  bool retreating = false;
  bool hasTarget = false;
  bool targetsPlayer = false;
  Vec2 targetPos;
  Vec2 forward{0, 1};
};

struct PlayerView {
  bool exists = false;
  Vec2 pos;
  bool bare = true;     // no host
  bool biting = false;  // a bite is under way
  bool dead = false;
  bool walkingOut = false;  // won: walking to the end point
  float hostReach = 0;      // rangeAtkparasitic while in a host
  std::string hostWeapon;
  bool bossLevel = false;
  int keys = 0;              // keys carried (the map manager's count)
  float hp = 0;              // hit points left (one pool for the level, bare or in a host)
  bool weaponSkill = false;  // a weapon skill of the offer: its bite does not swell the parasite
  float biteDamage = 0;      // what a bite of the boss takes off it
};

class BotView {
 public:
  // False until the level is there to be read (player, map, navigation mesh).
  bool Ready() const;
  // Reads the map once: the grid, walls, crates.
  void Build();
  // Reads what moves: guards, player, pieces (a door opened by its component goes away).
  void Refresh();

  const Grid& grid() const { return grid_; }
  Grid& grid() { return grid_; }
  const std::vector<Box2>& opaque() const { return opaque_; }
  const std::vector<GuardView>& guards() const { return guards_; }
  const std::vector<PieceView>& pieces() const { return pieces_; }
  const std::vector<Watch>& watches() const { return watches_; }
  // The bosses of the map (tag "Boss").
  const std::vector<PieceView>& bosses() const { return bosses_; }
  const PlayerView& player() const { return player_; }
  Vec2 winPoint() const { return winPoint_; }
  bool hasWinPoint() const { return hasWinPoint_; }
  float winRange() const { return winRange_; }
  bool mapWon() const;
  PlayerController* controller() const;

 private:
  void ReadPieces();

  Grid base_;  // walkability alone
  Grid grid_;  // with the pieces and the danger of this refresh
  std::vector<Box2> walls_;
  std::vector<Box2> opaque_;
  std::vector<GuardView> guards_;
  std::vector<PieceView> pieces_;
  std::vector<Watch> watches_;
  std::vector<PieceView> bosses_;
  PlayerView player_;
  Vec2 winPoint_;
  bool hasWinPoint_ = false;
  float winRange_ = 5;
};

}  // namespace bot
