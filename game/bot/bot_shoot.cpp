// The bot's shooting from a host. A host with a gun fires by itself at the nearest guard
// within its reach whenever no wall hides that guard (glass does not: the first shot breaks
// it, the next one kills). So shooting is a matter of standing in the right place: within
// the weapon's reach of the guard that watches the way, with a clear line past the walls,
// nearer to it than to any other guard, and out of every near cone; a far cone there only
// alerts, and the guard falls soon after (one shot in the open, two through glass).
//
// Guards behind glass cannot come out to the parasite. Bare, with no host to shoot them
// from, the bot runs past them on the cheapest way: a glimpse only alerts them, and what
// they fire through the glass breaks the glass first.

#include <algorithm>
#include <cmath>
#include <string>

#include "game/bot/bot.h"

namespace bot {

namespace {

// The host fires when the guard is this far within its reach (the reach counts from the
// host's centre, and the bot stands within half a cell of the spot).
constexpr float kReachMargin = 0.6f;
// Along the way, how far past the first watched cell its watchers are counted.
constexpr float kWatchedStretch = 8.0f;
// A gun fires about once a second and a guard behind glass takes two shots: one still up
// after this long at the spot is not being hit from there (the shards of its broken window
// stand in the line), and another spot is taken.
constexpr double kShotPatience = 3.0;

std::string At(Vec2 p) {
  return "(" + std::to_string(int(std::lround(p.x))) + ", " +
         std::to_string(int(std::lround(p.z))) + ")";
}

}  // namespace

bool Bot::HostShoots() const {
  // A gun's bullets fly straight at the guard. The rockets of a rocketeer taken as host,
  // fired at a sniper behind glass, struck the floor short of it: the spots here are a
  // gun's only.
  const PlayerView& p = view_.player();
  return !p.bare && p.hostWeapon == "ShootAttack" && p.hostReach > 2;
}

bool Bot::Sealed(int guard) const {
  return guard >= 0 && size_t(guard) < sealed_.size() && sealed_[size_t(guard)];
}

void Bot::MarkSealedGuards() {
  const std::vector<GuardView>& guards = view_.guards();
  const PlayerView& p = view_.player();
  sealed_.assign(guards.size(), false);
  if (!p.exists) return;
  // Doors and beams do not keep a guard in; walls and glass do.
  PathRequest open;
  open.from = p.pos;
  open.doorsOpen = true;
  open.lasersOk = true;
  const std::vector<bool> reach = ReachableFrom(view_.grid(), open);
  for (const GuardView& g : guards)
    sealed_[size_t(g.id)] = !Reaches(view_.grid(), reach, g.pos, 0.75f);
  // The guard being shot at is down: that is progress.
  if (shootingAt_ >= 0 && size_t(shootingAt_) < guards.size() &&
      !guards[size_t(shootingAt_)].watching) {
    lastProgress_ = Now();
    shootingAt_ = kNoOne;
  }
}

void Bot::StampSealedSight(const GuardView& g) {
  // A guard behind glass never walks out of its room, and it turns only toward what it has
  // glimpsed: its cone is where it is, with a small margin (the wide one kept for walking
  // guards would shut the spots a shot at a narrow cone is fired from).
  StampSight(view_.grid(), g.sight, view_.opaque(), 0.5f, 5);
}

void Bot::FollowShotWay(const Path& way, Vec2 goal) {
  const Vec2 at = view_.player().pos;
  const std::vector<Vec2>& pts = way.points;
  const Vec2 ahead = pts.size() >= 2 ? pts[std::min<size_t>(3, pts.size() - 1)] : goal;
  want_ = Normalized(ahead - at);
  // The last step in slowly, so as not to overshoot the spot.
  if (Distance(at, goal) < 1.0f) want_ = Normalized(goal - at) * 0.5f;
  if (!view_.player().bare) lastWant_ = want_;
}

bool Bot::PlanShot(const Path& way, const PathRequest& base) {
  const PlayerView& p = view_.player();
  const Grid& grid = view_.grid();
  const std::vector<GuardView>& guards = view_.guards();
  const Vec2 at = p.pos;
  if (way.firstSeenAt < 0) return false;

  // The guards that watch the stretch of the way ahead, in the order the way meets them.
  std::vector<int> watchers;
  float along = 0;
  for (size_t i = size_t(way.firstSeenAt); i < way.points.size() && along <= kWatchedStretch; ++i) {
    if (i > size_t(way.firstSeenAt)) along += Distance(way.points[i - 1], way.points[i]);
    int cx, cz;
    grid.CellOf(way.points[i], cx, cz);
    const int by = grid.DangerBy(cx, cz);
    if (grid.Danger(cx, cz) < kFarCost || by < 0 || size_t(by) >= guards.size()) continue;
    if (std::find(watchers.begin(), watchers.end(), by) == watchers.end()) watchers.push_back(by);
  }
  if (watchers.empty()) return false;  // a camera's circle: nothing to shoot

  if (HostShoots()) {
    // The guard already aimed at first, while it still watches.
    std::vector<int> order;
    if (shootingAt_ >= 0 && size_t(shootingAt_) < guards.size() &&
        guards[size_t(shootingAt_)].watching)
      order.push_back(shootingAt_);
    for (int id : watchers)
      if (id != shootingAt_) order.push_back(id);
    for (int id : order) {
      // Only guards out of the bite's way: one the parasite can walk up to is left to
      // the bite, or waited out.
      const GuardView& g = guards[size_t(id)];
      if (!g.watching || !Sealed(id)) continue;
      ShotRules rules;
      rules.opaque = &view_.opaque();
      for (const GuardView& other : guards)
        if (other.id != id && other.watching) rules.rivals.push_back(other.pos);
      // One that already hunts the parasite sees it wherever it stands; only its fall helps.
      if (g.hunting) rules.ignoreDangerOf = id;
      // Firing at it from one spot without a break, for longer than it takes to fall.
      const bool firing = id == shootingAt_ && firingSince_ >= 0 && firingSeen_ >= Now() - 0.2;
      if (firing && Now() - firingSince_ > kShotPatience) {
        vainShots_.push_back({id, firingFrom_});
        firingSince_ = -1;
      }
      for (const VainShot& vain : vainShots_)
        if (vain.guard == id) rules.shunned.push_back(vain.from);
      std::optional<Approach> spot =
          ChooseShotSpot(grid, g.pos, at, p.hostReach - kReachMargin, base, rules);
      if (!spot) continue;
      shootingAt_ = id;
      blocker_ =
          "the way to the win point is watched by " + g.name + ", shot at from " + At(spot->point);
      if (Distance(at, spot->point) < 0.4f) {
        // How long it has stood firing from here without a break.
        if (!firing || firingSince_ < 0 || Distance(firingFrom_, spot->point) > 0.3f) {
          firingFrom_ = spot->point;
          firingSince_ = Now();
        }
        firingSeen_ = Now();
        want_ = {};
        Describe("shooting " + g.name + " from " + At(spot->point));
      } else {
        FollowShotWay(spot->path, spot->point);
        Describe("going to shoot " + g.name + " from " + At(spot->point));
      }
      return true;
    }
  }

  // Past guards that cannot come to it and that it cannot shoot: run, once it has waited a
  // moment at the edge for one to look away.
  for (int id : watchers)
    if (!Sealed(id)) return false;
  const bool waited = waitingFor_ >= 0 && Now() - waitingSince_ > 1.5;
  if (Now() >= runningPastUntil_ && !waited) return false;
  runningPastUntil_ = Now() + 1.0;
  FollowShotWay(way, way.points.back());
  Describe("running past " + guards[size_t(watchers.front())].name + " behind glass");
  return true;
}

}  // namespace bot
