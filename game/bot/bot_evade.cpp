// The bot caught: what it does once a guard is onto the parasite. Running on along the
// planned way through the cones only gathers more guards, and a guard chasing the bare
// parasite into a dead end kills it there. A careful player turns on the guard instead:
// bare, it is bitten (the bite takes a guard from any side once the parasite is close,
// and the parasite outruns a running guard); in a host, the host shoots it as soon as it
// is within the host's reach (a host that is not being hurt just goes on, shooting as it
// walks). From a chaser too far to bite, the bare parasite goes behind a wall: out of
// its sight, the guard gives up the chase.

#include <algorithm>

#include "game/bot/bot.h"

namespace bot {

namespace {

// How far (along the way) a guard onto the parasite is met rather than hidden from: the
// bare parasite (6 units a second) closes a guard's gun range in about a second and a
// half, and takes a shot or two on the way.
constexpr float kBiteHunter = 10.0f;
// An alerted guard that has the parasite in sight gives chase within a second; one this
// near is bitten before it does.
constexpr float kBiteAlerted = 6.0f;
// A host closes on a guard this far along the way to bring it within its reach.
constexpr float kCloseInHost = 14.0f;
// Cover is looked for within this much walking.
constexpr float kCoverWalk = 12.0f;
// A host fires about once a second (a rocket every three): a guard still up after this
// long is one its shots do not reach.
constexpr double kLongestHold = 2.5;
// Within this much of the win point's range a host runs for it rather than fight.
constexpr float kRunForWin = 8.0f;
// How long a blow taken keeps a host fighting back.
constexpr double kHurtMemory = 2.0;
// How long a host keeps closing in on a guard once it has turned on it.
constexpr double kSeeTurnThrough = 2.0;
// A guard this near is bitten as soon as the parasite is out of its host.
constexpr float kLeaveHostFor = 2.8f;

}  // namespace

std::vector<const GuardView*> Bot::Pursuers() const {
  const PlayerView& p = view_.player();
  std::vector<const GuardView*> onto;
  for (const GuardView& g : view_.guards()) {
    if (!g.watching) continue;
    const float d = Distance(g.pos, p.pos);
    const bool sees = d < g.sight.range + 1 && LineOfSight(g.sight.eye, p.pos, view_.opaque());
    // Hunting, it knows where the parasite is; near enough, it comes on.
    const bool hunts = g.hunting && d < std::max(g.reach, g.sight.range) + 4;
    // Alerted, it turns to where it saw something and gives chase once it sees it again.
    const bool looks = g.state == EnemyState::Alert && sees &&
                       AngleBetween(g.sight.forward, p.pos - g.sight.eye) < g.sight.halfAngle + 15;
    if (hunts || looks) onto.push_back(&g);
  }
  std::sort(onto.begin(), onto.end(), [&](const GuardView* a, const GuardView* b) {
    return Distance(a->pos, p.pos) < Distance(b->pos, p.pos);
  });
  return onto;
}

void Bot::Follow(const Path& way, std::optional<Vec2> close) {
  const Vec2 at = view_.player().pos;
  if (close && Distance(at, *close) < 1.8f) {
    want_ = Normalized(*close - at);
    return;
  }
  if (way.points.size() < 2) {
    want_ = {};
    return;
  }
  want_ = Normalized(way.points[std::min<size_t>(3, way.points.size() - 1)] - at);
}

bool Bot::Evade(const PathRequest& base) {
  const PlayerView& p = view_.player();
  if (p.bossLevel) return false;
  if (p.hp < lastHp_) hurtAt_ = Now();
  lastHp_ = p.hp;
  const std::vector<const GuardView*> onto = Pursuers();
  if (onto.empty()) return false;
  const Vec2 at = p.pos;
  // A host that is not being hurt goes on with the plan, shooting as it goes; so does one
  // near the win point (the lift ends the fight).
  const bool nearWin =
      view_.hasWinPoint() && Distance(at, view_.winPoint()) < view_.winRange() + kRunForWin;
  const bool hurt = Now() - hurtAt_ < kHurtMemory && !nearWin;
  // Going for a guard, the cones of the others are only a cost, never a wall.
  Grid calm = view_.grid();
  calm.ClearDanger();

  for (const GuardView* g : onto) {
    PathRequest r = base;
    r.from = at;
    r.to = g->pos;
    if (p.bare) {
      if (!g->takeable) continue;
      r.arriveWithin = 1.0f;
      const Path way = FindPath(calm, r);
      const float reach = g->hunting ? kBiteHunter : kBiteAlerted;
      if (!way.found || way.length > reach) continue;
      Follow(way, g->pos);
      lastProgress_ = Now();
      Describe("biting " + g->name + " (" + EnemyStateName(g->state) + "), which is onto it");
      return true;
    }
    // In a host, which shoots the nearest guard within its reach on its own, walking or
    // not: a hunter within that reach and in the open is waited for (walking on may take
    // the host out of its reach); one that outranges the host and has it within its own
    // reach is closed in on. An alerted guard is left to the plan: it may yet look away,
    // and a shot at one behind glass only breaks the glass.
    // Once it turns on a guard it sees the turn through for a while: a guard that follows
    // at the edge of its reach would otherwise be met and left on alternate plans.
    const bool engaged = g->id == closingOn_ && Now() < closingUntil_;
    if (!g->hunting || (!hurt && !engaged)) continue;
    if (size_t(g->id) < metUntil_.size() && Now() < metUntil_[size_t(g->id)]) continue;
    const float reach = p.hostReach * 0.85f;
    const float d = Distance(at, g->pos);
    if (d < reach && LineOfSight(at, g->pos, view_.opaque())) {
      if (holdingFor_ != g->id) {
        holdingFor_ = g->id;
        holdingSince_ = Now();
      } else if (Now() - holdingSince_ > kLongestHold && d < kLeaveHostFor) {
        // Too near for the host's weapon (a rocket flies past at arm's length): out of the
        // host, and the bare parasite's bite takes it.
        killHost_ = true;
        want_ = {};
        Describe("leaving its host to bite " + g->name + ", too near to shoot");
        return true;
      } else if (Now() - holdingSince_ > kLongestHold) {
        // The shots do not reach it (a door or glass between): go on with the plan.
        if (metUntil_.size() <= size_t(g->id)) metUntil_.resize(size_t(g->id) + 1, -1);
        metUntil_[size_t(g->id)] = Now() + 15;
        holdingFor_ = kNoOne;
        continue;
      }
      want_ = {};
      Describe("holding for its host to shoot " + g->name);
      return true;
    }
    if (g->reach <= p.hostReach || (d > g->reach + 1 && !engaged)) continue;
    r.arriveWithin = std::max(0.8f, reach * 0.8f);
    const Path way = FindPath(calm, r);
    if (!way.found || way.length > kCloseInHost) continue;
    if (!engaged) {
      closingOn_ = g->id;
      closingUntil_ = Now() + kSeeTurnThrough;
    }
    Follow(way, std::nullopt);
    Describe("closing in on " + g->name + " to shoot it from its host");
    return true;
  }

  // None near enough to meet: out of the hunters' sight until they give up. An alerted
  // guard too far to bite is left to the plan, which waits for it to look away.
  if (!p.bare) return false;
  std::vector<Vec2> eyes;
  for (const GuardView* g : onto)
    if (g->hunting) eyes.push_back(g->sight.eye);
  PathRequest r = base;
  r.from = at;
  const std::optional<Path> cover = FindCover(view_.grid(), eyes, view_.opaque(), r, kCoverWalk);
  if (!cover) return false;
  Follow(*cover, std::nullopt);
  Describe("hiding from " + onto.front()->name + " behind a wall");
  return true;
}

}  // namespace bot

namespace bot {

size_t Bot::LookAhead() {
  const Vec2 at = view_.player().pos;
  const double now = Now();
  if (now - lastSteerAt_ > 0.2 || Distance(at, stuckAt_) > 0.3f) {
    stuckAt_ = at;
    stuckSince_ = now;
  } else if (now - stuckSince_ > 1.0) {
    unstickUntil_ = now + 0.6;
    stuckSince_ = now;
  }
  lastSteerAt_ = now;
  return now < unstickUntil_ ? 1 : 3;
}

}  // namespace bot
