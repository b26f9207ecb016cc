/*
 * Turns the live level into flat data the bot can plan on: a grid, the boxes that block sight, and
 * snapshots of the pieces, bosses, guards and player, with height dropped. Build has to come
 * first, once Ready holds: it sizes base_, fills it from the navigation mesh and keeps the static
 * boxes in walls_. Refresh then starts again from those two, lays the current pieces on top and
 * rereads the player and the guards. The snapshots are rebuilt on each Refresh, so an index or
 * reference into them should not be kept across calls.
 */
#include "game/bot/bot_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/combat/base_attack.h"
#include "game/combat/lazer_attack.h"
#include "game/combat/melee_attack.h"
#include "game/combat/rocket_attack.h"
#include "game/combat/shoot_attack.h"
#include "game/core/map_manager.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/boss.h"
#include "game/enemies/enemy_vision.h"
#include "game/player/base_character.h"
#include "game/player/player_controller.h"
#include "game/traps/door_object.h"
#include "game/traps/key_object.h"

namespace bot {

namespace {

constexpr float kCell = 0.5f;
constexpr float kBodyRadius = 0.45f;  // the player's capsule: pieces are kept this far off

Vec2 Flat(engine::Vector3 v) { return {v.x, v.z}; }

// The floor rectangle a box collider covers (the maps are unrotated, their boxes axis-aligned).
Box2 FootprintOf(const engine::BoxCollider& box) {
  // The centre goes through the full transform, while the size takes only the world scale, whose
  // sign is dropped so a mirrored box keeps min below max. A size of 2 scaled by -1.5 around x = 4
  // covers 2.5 to 5.5.
  const engine::Transform& t = box.gameObject().transform();
  const engine::Vector3 c = t.TransformPoint(box.center());
  const engine::Vector3 s = t.lossyScale();
  const float hx = std::fabs(box.size().x * s.x) / 2, hz = std::fabs(box.size().z * s.z) / 2;
  return {{c.x - hx, c.z - hz}, {c.x + hx, c.z + hz}};
}

// The floor rectangle of a marker's stand-in mesh (its Body child): the corners of the
// mesh's size, through the body's transform.
bool MarkerFootprint(const engine::Transform& piece, Box2& out) {
  const engine::Transform* body = piece.Find("Body");
  const engine::MeshFilter* mesh =
      body ? body->gameObject().GetComponent<engine::MeshFilter>() : nullptr;
  // On false the output box is left untouched, and ReadPieces puts a small square around the piece
  // instead.
  if (!mesh) return false;
  const engine::Vector3 s = mesh->size;
  // Starts inside out, so the first corner replaces both ends. All four corners are needed because
  // the body may be turned: a 4 by 1 mesh at a right angle covers 1 by 4.
  out = {{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
         {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}};
  for (float ax : {-0.5f, 0.5f})
    for (float az : {-0.5f, 0.5f}) {
      const Vec2 p = Flat(body->TransformPoint({s.x * ax, 0, s.z * az}));
      out.min = {std::min(out.min.x, p.x), std::min(out.min.z, p.z)};
      out.max = {std::max(out.max.x, p.x), std::max(out.max.z, p.z)};
    }
  return true;
}

// Appends without clearing, which lets Build gather Walls and Cover into one list; a missing group
// adds nothing. Only direct children are looked at, and inactive ones are skipped.
void BoxesUnder(const engine::Transform* group, std::vector<Box2>& out) {
  if (!group) return;
  for (int i = 0; i < group->childCount(); ++i) {
    const engine::GameObject& go = group->GetChild(i)->gameObject();
    if (!go.activeInHierarchy()) continue;
    if (const auto* box = go.GetComponent<engine::BoxCollider>()) out.push_back(FootprintOf(*box));
  }
}

// The result is compared as text elsewhere (HostShoots looks for "ShootAttack"), so these strings
// must stay in step with their readers. No attack gives an empty name, and a kind not listed here
// gives "BaseAttack".
std::string WeaponName(const BaseAttack* attack) {
  if (!attack) return "";
  if (dynamic_cast<const MeleeAttack*>(attack)) return "MeleeAttack";
  if (dynamic_cast<const ShootAttack*>(attack)) return "ShootAttack";
  if (dynamic_cast<const LazerAttack*>(attack)) return "LazerAttack";
  if (dynamic_cast<const RocketAttack*>(attack)) return "RocketAttack";
  return "BaseAttack";
}

const engine::Transform* MapRoot() {
  MapManager* map = MapManager::Instance();
  return map ? &map->gameObject().transform() : nullptr;
}

// Compares addresses only and never reads through the pointer; a null vision is never in the list.
bool InList(const std::vector<EnemyVision*>& list, const EnemyVision* v) {
  return v && std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

PlayerController* BotView::controller() const {
  SpawnLevelManager* spawn = SpawnLevelManager::Instance();
  return spawn ? spawn->player.get() : nullptr;
}

bool BotView::Ready() const {
  return controller() && MapManager::Instance() && engine::NavMesh::HasData();
}

bool BotView::mapWon() const {
  MapManager* map = MapManager::Instance();
  return map && map->win;
}

void BotView::Build() {
  const engine::Transform* root = MapRoot();
  // The floor boxes serve only to size the grid; which cells can be walked comes from the
  // navigation mesh below.
  std::vector<Box2> floors;
  walls_.clear();
  if (root) {
    BoxesUnder(root->Find("Floor"), floors);
    BoxesUnder(root->Find("Walls"), walls_);
    BoxesUnder(root->Find("Cover"), walls_);
  }
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 hi{-lo.x, -lo.z};
  for (const std::vector<Box2>* set : {&floors, &walls_})
    for (const Box2& b : *set) {
      lo = {std::min(lo.x, b.min.x), std::min(lo.z, b.min.z)};
      hi = {std::max(hi.x, b.max.x), std::max(hi.z, b.max.z)};
    }
  // With no boxes at all, lo is still above hi; both collapse to the origin so that the grid is
  // not given a reversed extent.
  if (lo.x > hi.x) lo = hi = {};
  base_ = Grid(lo, hi, kCell);
  // A cell is walkable when the navigation mesh lies right under its centre.
  for (int cz = 0; cz < base_.height(); ++cz)
    for (int cx = 0; cx < base_.width(); ++cx) {
      const Vec2 c = base_.Centre(cx, cz);
      engine::NavMeshHit hit;
      // SamplePosition returns the nearest mesh point within 0.6, which may lie off to the side.
      // The flat distance test keeps only hits under the centre: a cell centre 0.3 outside the
      // mesh edge gets a hit 0.3 away and is not marked free.
      if (engine::NavMesh::SamplePosition({c.x, 0, c.z}, hit, 0.6f, engine::NavMesh::AllAreas) &&
          Distance(Flat(hit.position), c) < 0.05f)
        base_.Set(cx, cz, Grid::Free);
    }
  // The mesh also lies on top of walls and crates; nobody walks there.
  for (const Box2& wall : walls_) base_.Mark(wall, 0, Grid::Blocked);
  if (MapManager* map = MapManager::Instance()) {
    hasWinPoint_ = bool(map->winPoint);
    if (hasWinPoint_) winPoint_ = Flat(map->winPoint->position());
    winRange_ = map->rangeCheck;
  }
  // Must come last: it copies base_ and walls_, so both have to be finished by now.
  Refresh();
}

void BotView::ReadPieces() {
  pieces_.clear();
  watches_.clear();
  bosses_.clear();
  // Bosses are found by tag across the scene, not under Pieces, and are read before the early
  // return below, so they are filled in even when the map has no Pieces group.
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("Boss")) {
    PieceView b;
    b.tag = go->name();
    b.pos = Flat(go->transform().position());
    // The bite wounds what takes damage; a marker carries no such component.
    b.fightable = go->GetComponent<IDamageable>() != nullptr;
    if (const auto* character = go->GetComponent<BaseCharacter>()) {
      b.hp = character->hp;
      b.dead = character->isDead;
    }
    if (const auto* boss = go->GetComponent<Boss>()) {
      b.lookRadius = boss->lookRadius;
      b.reach = boss->rangeAtk;
      b.totalHp = boss->totalHp;
      // Either timer still running counts as breaking off.
      b.retreating = boss->timeMove > 0 || boss->timeStateMove > 0;
      if (const engine::Transform* target = boss->target.get()) {
        b.hasTarget = true;
        b.targetPos = Flat(target->position());
        b.targetsPlayer = target->gameObject().GetComponent<PlayerController>() != nullptr;
      }
    }
    b.forward = Normalized(Flat(go->transform().forward()));
    bosses_.push_back(b);
  }
  const engine::Transform* root = MapRoot();
  const engine::Transform* group = root ? root->Find("Pieces") : nullptr;
  if (!group) return;
  for (int i = 0; i < group->childCount(); ++i) {
    const engine::Transform& t = *group->GetChild(i);
    const engine::GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) continue;
    PieceView p;
    p.tag = go.tag();
    // A locked door once opened is floor; a one-way door passed bars the way back.
    if (const auto* lock = go.GetComponent<LockDoorObject>(); lock && lock->unlocked()) continue;
    // The tag is replaced only while the door's own collider is enabled; Refresh then blocks both
    // feet and sight there. Otherwise the piece keeps the tag it has in the map.
    if (const auto* door = go.GetComponent<DoorObject>();
        door && door->oneInteract && door->doorBox && door->doorBox->enabled())
      p.tag = "ShutDoor";
    p.pos = Flat(t.position());
    if (!MarkerFootprint(t, p.box)) p.box = {p.pos - Vec2{0.3f, 0.3f}, p.pos + Vec2{0.3f, 0.3f}};
    // A laser door has no body: its beams span its trigger, the whole run of the door.
    if (p.tag == "LaserDoor")
      if (const auto* box = go.GetComponent<engine::BoxCollider>()) p.box = FootprintOf(*box);
    // The collider that bars the way replaces the marker's box. If it is not a box collider, the
    // cast gives null and the earlier footprint stays.
    if (p.tag == "ShutDoor")
      if (const auto* box = dynamic_cast<const engine::BoxCollider*>(
              go.GetComponent<DoorObject>()->doorBox.get()))
        p.box = FootprintOf(*box);
    if (p.tag == "SecurityCamera") {
      const engine::Transform* circle = t.Find("Head/CircleCheck");
      const engine::MeshFilter* mesh =
          circle ? circle->gameObject().GetComponent<engine::MeshFilter>() : nullptr;
      // The radius is half the circle mesh's width at world scale: a mesh 1 wide scaled by 6
      // watches 3 around its centre. The id is the entry's own index in watches_, and the camera
      // is still listed among the pieces as well.
      if (circle && mesh)
        watches_.push_back(Watch{int(watches_.size()), Flat(circle->position()),
                                 std::fabs(mesh->size.x * circle->lossyScale().x) / 2});
    }
    pieces_.push_back(p);
  }
}

void BotView::Refresh() {
  ReadPieces();
  // Starting from the untouched copies is what makes an opened door or broken glass vanish from
  // the plan. It also wipes whatever was stamped on grid_ since the last call, so danger has to be
  // stamped again after each Refresh.
  grid_ = base_;
  opaque_ = walls_;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const PieceView& p = pieces_[i];
    // Doors stop sight and feet until opened; glass and barrels stop feet; a laser beam
    // is crossed only with a host to spare.
    if (p.tag == "LockDoor") {
      // The piece's index goes along with the mark, so pieces_ must keep its order until the next
      // Refresh. The box is widened by the body radius for walking, while sight below uses the
      // bare box.
      grid_.Mark(p.box, kBodyRadius, Grid::Door, int(i));
      opaque_.push_back(p.box);
    } else if (p.tag == "LaserDoor") {
      grid_.Mark(p.box, kBodyRadius, Grid::Laser, int(i));
    } else if (p.tag == "GlassWall" || p.tag == "TNT" || p.tag == "ShutDoor") {
      grid_.Mark(p.box, kBodyRadius, Grid::Blocked, int(i));
      if (p.tag == "ShutDoor") opaque_.push_back(p.box);
    } else if (p.tag == "Door") {
      // A plain door only stops sight; its cells stay as walkable as the base grid has them.
      opaque_.push_back(p.box);
    }
  }

  // Reset first, so that without a controller the view reads as a bare player that does not exist,
  // not as the last one seen.
  player_ = PlayerView{};
  PlayerController* pc = controller();
  if (pc) {
    player_.exists = true;
    player_.pos = Flat(pc->transform().position());
    player_.bare = pc->playerState == PlayerState::normal;
    // Having a target host counts as a bite only while bare; the parasitic flag on the next line
    // counts in either state.
    player_.biting = pc->hasTargetHost && player_.bare;
    if (pc->isParasitic) player_.biting = true;
    player_.dead = pc->isDead;
    player_.hp = pc->hp;
    player_.walkingOut = pc->moveToEndPoint;
    // Copied even while bare, so a reader has to check bare before trusting the reach, as
    // HostShoots does.
    player_.hostReach = pc->rangeAtkparasitic;
    player_.hostWeapon = player_.bare ? "" : WeaponName(pc->baseAttack.get());
    player_.bossLevel = pc->allowMindControll;
    player_.hp = pc->hp;
    player_.weaponSkill = pc->skillType != MainSkill::Default;
    player_.biteDamage = float(pc->dmg);
  }
  if (MapManager* map = MapManager::Instance()) player_.keys = map->keyAmount;

  guards_.clear();
  const std::vector<EnemyVision*>& visions = EnemyVision::GetAll();
  const std::vector<Enemy*>& all = Enemy::GetAll();
  for (size_t i = 0; i < all.size(); ++i) {
    Enemy* e = all[i];
    GuardView g;
    // The id is the place in the registry right now, so guards_[id] is this guard. The name counts
    // from one: id 2 reads as "#3".
    g.id = int(i);
    g.enemy = e;
    g.name = e->gameObject().name() + " #" + std::to_string(i + 1);
    const engine::Transform& t = e->transform();
    g.pos = Flat(t.position());
    g.state = e->GetState();
    EnemyVision* v = e->enemyVision.get();
    // Being in the live vision list is not enough: a guard that is dead, taken, turned ally or
    // inactive must not count as a watcher, or the bot would avoid or shoot at it.
    g.watching = !e->isDead && InList(visions, v) && g.state != EnemyState::Parasitic &&
                 g.state != EnemyState::MindControl && e->gameObject().activeInHierarchy();
    bool chosen = false;
    // A guard already picked for mind control may still be watching, but it is no longer offered
    // for a bite.
    if (pc)
      for (const auto& m : pc->mindControll)
        if (m.get() == &e->gameObject()) chosen = true;
    g.takeable = g.watching && !chosen;
    g.reach = e->rangeAtk;
    g.weapon = WeaponName(e->baseAttack.get());
    g.hunting = g.state == EnemyState::Chase;
    g.ally = g.state == EnemyState::MindControl && !e->isDead;
    g.hp = e->hp;
    // Without a vision component the sight keeps its default values.
    if (v) {
      g.sight.id = g.id;
      g.sight.eye = Flat(v->GetEye());
      g.sight.forward = Normalized(Flat(t.forward()));
      g.sight.range = v->vision_range;
      g.sight.nearRange = v->vision_near_range;
      // The component holds the full opening of the cone, the sight half of it: 90 degrees becomes
      // 45 to either side of forward.
      g.sight.halfAngle = v->vision_angle / 2;
      g.sight.touch = v->touch_range;
      // Where it is about to look: along the way to its next point, and at what it turns to.
      const Vec2 toMove = Flat(e->move_target) - g.pos;
      // A target this close to the guard's own position, such as one it has already reached, gives
      // no meaningful direction and is left out.
      if (Length(toMove) > 0.3f) g.sight.soon.push_back(Normalized(toMove));
      const Vec2 toLook = Flat(e->current_rot_target) - g.pos;
      if (Length(toLook) > 0.3f) g.sight.soon.push_back(Normalized(toLook));
      // The alert target is used only in this state; in others it does not add a direction.
      if (g.state == EnemyState::Alert) {
        const Vec2 toAlert = Flat(e->alert_target) - g.pos;
        if (Length(toAlert) > 0.3f) g.sight.soon.push_back(Normalized(toAlert));
      }
    }
    guards_.push_back(std::move(g));
  }
}

}  // namespace bot
