// The bot at laser doors: a beam kills the host that walks into it and the bare parasite,
// and re-arms a second after it fires. So the level is played section by section: the host
// that crosses a beam is gone, and the next beam needs a guard of the section in between.

#include <cmath>

#include "game/bot/bot.h"

namespace bot {

namespace {

// A host is left about this far from where it bites from (bot.cpp's swap for a better
// weapon); a host that shoots further kills the guard on the way there.
constexpr float kSwapLeaveDistance = 2.5f;
// The beam re-arms one second after it fires (`doDmgCooldown`); a key dash must be back
// out well before.
constexpr double kKeyDashOut = 0.5;  // the key not reached by then: give the dash up
constexpr double kBeamRearm = 1.0;
constexpr float kKeyDashReach = 3.5f;  // from where the host died to the key
constexpr float kRushAtOnce = 7.0f;    // a guard of the section this near is not waited on
// How long a guard of the section that a rush could not get behind is not waited on.
constexpr double kNoWayBehindFor = 10.0;

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.z * b.z; }

}  // namespace

void Bot::PlanBeams() {
  const Grid& grid = view_.grid();
  sections_ = Sections(grid);
  beamAhead_ = false;
  if (!view_.hasWinPoint() || !view_.player().exists || !NearestLaser(view_.player().pos)) return;
  PathRequest r;
  r.from = view_.player().pos;
  r.to = view_.winPoint();
  r.doorsOpen = true;
  r.lasersOk = true;
  r.arriveWithin = std::max(0.5f, view_.winRange() - 1.5f);
  const Path way = FindPath(grid, r);
  beamAhead_ = way.found && way.crossesLaser;
}

bool Bot::KeepsHostForBeam(const GuardView& target) const {
  const PlayerView& p = view_.player();
  if (p.bare) return false;
  // A guard past a beam costs this host to reach.
  const int mine = SectionAt(view_.grid(), sections_, p.pos);
  if (mine != SectionAt(view_.grid(), sections_, target.pos)) return true;
  if (!beamAhead_) return false;
  // The host fires at the nearest guard in its reach: walking it up to the guard to swap
  // for kills the guard, and the host is lost with nothing for the beam.
  return p.hostReach > kBiteReach + kSwapLeaveDistance &&
         LineOfSight(p.pos, target.pos, view_.opaque());
}

void Bot::BeamTookHost(Vec2 at) {
  beamFiredAt_ = Now();
  keysAtFire_ = view_.player().keys;
  keyDash_ = keyDashBack_ = false;
  const PieceView* beam = NearestLaser(at);
  if (!beam) return;
  // A key just past the beam in a pocket behind it (no way on, no guard to carry back out):
  // in and out within the cooldown.
  for (const PieceView& piece : view_.pieces()) {
    if (piece.tag != "Key" || Distance(at, piece.pos) > kKeyDashReach) continue;
    if (Dot(piece.pos - beam->pos, crossDir_) <= 0) continue;  // on this side
    const int pocket = SectionAt(view_.grid(), sections_, piece.pos);
    if (pocket < 0 || pocket == SectionAt(view_.grid(), sections_, view_.winPoint())) continue;
    bool guarded = false;
    for (const GuardView& g : view_.guards())
      if (g.takeable && SectionAt(view_.grid(), sections_, g.pos) == pocket) guarded = true;
    if (guarded) continue;
    keyDash_ = true;
    keyDashTo_ = piece.pos;
    keyDashFrom_ = at - crossDir_ * 1.0f;
    return;
  }
}

bool Bot::CrossingBeam(const Grid& grid, Vec2 at) {
  const PlayerView& p = view_.player();
  if (keyDash_ && p.bare) {
    const double since = Now() - beamFiredAt_;
    if (!keyDashBack_ && p.keys > keysAtFire_) {
      keyDashBack_ = true;
      lastProgress_ = Now();
    }
    if (!keyDashBack_ && since > kKeyDashOut) {
      keyDash_ = false;  // too late to come back: on across, as after any beam
      return false;
    }
    if (!keyDashBack_) {
      want_ = Normalized(keyDashTo_ - at);
      Describe("taking the key past the beam before it re-arms");
      return true;
    }
    const PieceView* beam = NearestLaser(at);
    const bool back = beam && Dot(at - beam->pos, crossDir_) < 0 && !OnLaser(grid, at);
    if (back || since > kBeamRearm + 0.5) {
      keyDash_ = false;
      crossUntil_ = -1;
      return false;
    }
    want_ = Normalized(keyDashFrom_ - at);
    Describe("stepping back out across the beam with the key");
    return true;
  }
  keyDash_ = false;
  // Out of the beam with the way straight on watched: stop here and plan from the landing.
  if (crossUntil_ > 0 && p.bare && !OnLaser(grid, at)) {
    int cx, cz, ax, az;
    grid.CellOf(at, cx, cz);
    grid.CellOf(at + crossDir_ * 1.0f, ax, az);
    if (grid.Danger(cx, cz) >= kFarCost || grid.Danger(ax, az) >= kFarCost) {
      crossUntil_ = -1;
      return StepOutOfSight(at, "out of the beam into a cone: stepping out of sight");
    }
  }
  return false;
}

bool Bot::StepOutOfSight(Vec2 at, const std::string& doing) {
  const Grid& grid = view_.grid();
  int cx, cz;
  grid.CellOf(at, cx, cz);
  if (grid.Danger(cx, cz) < kFarCost) return false;
  const std::optional<Vec2> safe = NearestSafeCell(grid, at, 6.0f);
  if (!safe) return false;
  want_ = Normalized(*safe - at);
  Describe(doing);
  return true;
}

void Bot::NoWayBehind(int guard) {
  noWayBehind_ = guard;
  noWayUntil_ = Now() + kNoWayBehindFor;
}

bool Bot::WaitForSectionHost(const std::string& door) {
  const PlayerView& p = view_.player();
  if (!p.bare || !beamAhead_) return false;
  const int mine = SectionAt(view_.grid(), sections_, p.pos);
  if (mine < 0) return false;
  // The guard of this section to carry through the next beam: none reachable unseen now
  // (the host-first choice found none), so wait on the nearest until it turns or the wait
  // turns into a rush.
  const GuardView* nearest = nullptr;
  for (const GuardView& g : view_.guards()) {
    if (!g.takeable || g.hunting || SectionAt(view_.grid(), sections_, g.pos) != mine) continue;
    if (!nearest || Distance(p.pos, g.pos) < Distance(p.pos, nearest->pos)) nearest = &g;
  }
  if (!nearest || (nearest->id == noWayBehind_ && Now() < noWayUntil_)) return false;
  blocker_ = door;
  // Waiting right under a guard's nose is how it turns and sees: a guard this close is
  // rushed from behind at once, round the edge of its own cone.
  if (Distance(p.pos, nearest->pos) < kRushAtOnce) {
    rushing_ = nearest->id;
    rushUntil_ = Now() + 10.0;
  } else {
    NoteWait(nearest->id);
  }
  if (StepOutOfSight(p.pos, "a beam ahead and no host: out of sight first")) return true;
  want_ = {};
  Describe("a beam ahead and no host: waiting to take one of this section, " + nearest->name);
  return true;
}

}  // namespace bot
