// The bot on a boss level. The bite takes no hosts there: it turns guards into allies and
// wounds the boss. The boss fights the nearest of the player and the allies within its look
// radius, and a laser boss wins a plain trade of blows against the bare parasite, so the bot
// plays as a careful player does. It takes the skill offer's weapon that a rewarded video
// pays for (a weapon's bite counts several times over); it makes an ally of every guard it
// can reach unseen without coming into the boss's reach (nearer the boss than an ally that
// keeps it busy), and of the guards between it and a fight far off even seen; it bites the
// boss while the boss breaks off to a waypoint, when it strikes no one, and otherwise trades
// bites for blows while it can afford them, then waits out of the boss's reach while the
// allies wear it down. With no ally left and none to make safely, it takes the guard at the
// cheapest back anyway, and last of all bites the boss where it stands.

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "game/bot/bot.h"
#include "game/ui/select_skill_box.h"

namespace bot {

namespace {

// How much further than its look radius the bot keeps from the boss, and how much nearer
// to it than the ally it is busy with a way may pass.
constexpr float kBossMargin = 1.5f;
// Against a boss it cannot out-trade: how far out of its look radius the bot waits, and
// the depth of that band.
constexpr float kEdgeMargin = 0.5f;
constexpr float kEdgeBand = 1.5f;
// A guard within its weapon's reach and this of the boss covers it.
constexpr float kCoverMargin = 1.0f;
// An ally this near the boss stays nearer it than the parasite that bites it.
constexpr float kCloseAlly = 2.8f;
// Allies fight a boss only while the player is within 20 units of it.
constexpr float kAlliesFightWithin = 18.5f;
constexpr int kBossDanger = -900;  // the boss's mark on the grid's danger
// Within this of a body it can bite, the parasite bites; swollen, it reaches this much
// further than it stands.
constexpr float kBiteSwellReach = 3.5f;
constexpr float kBiteSwell = 1.0f;
// The parasite's hit points it trades for bites of the boss; below them it leaves the
// fight to its allies, and bites only while the boss breaks off.
constexpr float kTankDownTo = 150;
// Against a boss that outlasts a trade the allies do most of the work and the parasite's
// bites by them are worth more than its last hit points.
constexpr float kTankAgainstArmy = 40;
// A boss that takes more bites than this outlasts a plain trade: its beam ends the parasite
// long before its bites end it. The bot makes an ally of every guard out of its look radius
// first, seen or not (they are the army that wears such a boss down), waits at the edge of
// that radius for them to draw it, trades blows only where no other guard's weapon covers
// the boss, and bites it while it fights an ally at close quarters.
constexpr float kBitesToTrade = 20;

std::string At(Vec2 p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", double(p.x), double(p.z));
  return buf;
}

}  // namespace

void Bot::PlanBoss(const PathRequest& base) {
  const PlayerView& p = view_.player();
  Grid& grid = view_.grid();
  const Vec2 at = p.pos;
  std::vector<Vec2> allies;
  for (const GuardView& g : view_.guards())
    if (g.ally) allies.push_back(g.pos);
  const PieceView* boss = nullptr;
  for (const PieceView& b : view_.bosses())
    if (!b.dead && (!boss || Distance(at, b.pos) < Distance(at, boss->pos))) boss = &b;
  // Progress: one more ally, or the boss wounded.
  int made = 0;
  for (const GuardView& g : view_.guards())
    if (g.state == EnemyState::MindControl) ++made;
  if (made > allies_ || (boss && bossHp_ >= 0 && boss->hp < bossHp_)) lastProgress_ = Now();
  allies_ = made;
  if (boss) bossHp_ = boss->hp;
  if (!boss) {
    want_ = {};
    Describe("the boss is down");
    return;
  }
  TraceFight(*boss);

  // The boss's reach is danger; breaking off to a waypoint, it strikes no one.
  // A boss it cannot out-trade is waited on at the edge of its look radius, where the allies
  // round the parasite have it within theirs and go for it.
  const bool overmatched = boss->totalHp > kBitesToTrade * p.biteDamage;
  const float margin = overmatched ? kEdgeMargin : kBossMargin;
  const float reach =
      boss->retreating ? 0 : BossReachRadius(boss->pos, boss->lookRadius, allies, margin);
  if (reach > 0) StampBoss(grid, kBossDanger, boss->pos, reach);
  // A bite swells the bare parasite to twice its size (not one with a weapon skill): next
  // to a laser beam, a bite of the boss or of a guard near by would swell it into the beam.
  if (!p.weaponSkill) {
    BlockNearLasers(grid, boss->pos, kBiteSwellReach, kBiteSwell);
    for (const GuardView& g : view_.guards())
      if (g.takeable) BlockNearLasers(grid, g.pos, kBiteSwellReach, kBiteSwell);
  }
  const std::string fight = std::to_string(int(boss->hp)) + " hit points left, " +
                            std::to_string(allies.size()) + " allies";
  blocker_ = boss->tag + " at " + At(boss->pos) + " (" + fight + ")";

  // An ally first: the guard reachable unseen from behind, out of the boss's reach, on the
  // cheapest way.
  std::optional<Approach> best;
  const GuardView* target = nullptr;
  // Against a boss it cannot out-trade, the guards in its look radius are not gone for seen:
  // there the parasite is the nearest one to beam while they fire at it.
  const float guardedBy = overmatched ? boss->lookRadius + kBossMargin : 0;
  for (const GuardView& g : view_.guards()) {
    if (!g.takeable) continue;
    std::optional<Approach> app = ChooseApproach(grid, g.sight, g.pos, at, kBiteReach, base);
    if (app && (!best || app->path.cost < best->path.cost)) {
      best = app;
      target = &g;
    }
  }
  std::optional<Path> chosen;
  Vec2 closeTo;
  PathRequest toBoss = base;
  toBoss.from = at;
  toBoss.to = boss->pos;
  toBoss.arriveWithin = 1.0f;
  // A guard on the boss's side whose weapon reaches it covers it: against a boss it cannot
  // out-trade, blows are traded only out of that fire, and a bite under way is no reason to
  // stand in the beam.
  bool covered = false;
  for (const GuardView& g : view_.guards())
    if (g.watching && Distance(g.pos, boss->pos) < g.reach + kCoverMargin) covered = true;
  const bool trades =
      p.hp > (overmatched ? kTankAgainstArmy : kTankDownTo) && !(overmatched && covered);
  const bool underFire = overmatched && boss->targetsPlayer && !boss->retreating && !trades;
  if (p.biting && (!target || boss->retreating) && !underFire) {
    // A bite of the boss under way: keep up with it as it breaks off, else stand.
    want_ = boss->retreating ? Normalized(boss->pos - at) * 0.6f : Vec2{};
    Describe("biting " + boss->tag + ", " + fight);
    return;
  }
  // Breaking off, the boss strikes no one: the time to bite it. Otherwise the parasite trades
  // bites for blows while it can afford them (or when two more bites end the fight), and
  // takes the boss's fire off the allies meanwhile.
  const bool finishing = boss->hp <= p.biteDamage * 2;
  const bool inFight =
      !overmatched && (boss->hasTarget || Distance(at, boss->pos) < kAlliesFightWithin + 2);
  // Busy with an ally at close quarters (nearer it than the parasite biting it), a boss it
  // cannot out-trade is bitten: the beam stays on the ally.
  const bool busy = overmatched && boss->hasTarget && !boss->targetsPlayer && !covered &&
                    Distance(boss->targetPos, boss->pos) < kCloseAlly;
  const GuardView* far = nullptr;
  if (target && !boss->retreating) {
    chosen = best->path;
    closeTo = target->pos;
    Describe("biting " + target->name + " into an ally");
  } else if (!boss->retreating && !inFight &&
             (far = CheapestGuardAnyway(base, chosen, overmatched ? boss : nullptr, guardedBy))) {
    // Far from the fight, with guards between: they are worth more as allies than as
    // guards at its back, even where they can only be reached seen.
    closeTo = far->pos;
    Describe("biting " + far->name + " into an ally on the way to " + boss->tag);
  } else if (boss->retreating || trades || finishing || busy) {
    if (Path w = FindPath(grid, toBoss); w.found) {
      chosen = w;
      closeTo = boss->pos;
      Describe(std::string(boss->retreating ? "biting " + boss->tag + " as it breaks off, "
                                            : "biting " + boss->tag + ", ") +
               fight);
    }
  } else if (!allies.empty()) {
    // Worn down: wait out of the boss's reach, near enough for the allies to fight on.
    PathRequest r = base;
    r.from = at;
    const float keepOut = boss->lookRadius + margin;
    const float within =
        overmatched ? keepOut + kEdgeBand : std::max(keepOut + 2, kAlliesFightWithin);
    Path w = FindStandoff(grid, r, boss->pos, keepOut, within);
    if (w.found) {
      Describe("hanging back while its allies fight " + boss->tag + ", " + fight);
      if (w.points.size() < 2) {
        want_ = {};
        return;
      }
      FollowWay(w);
      return;
    }
  }
  // No ally left to keep the boss busy and none to make unseen: the guard at the cheapest
  // back anyway, seen or in the boss's reach; an ally is worth a risk against a boss that
  // wins alone.
  if (!chosen)
    if (const GuardView* g = CheapestGuardAnyway(base, chosen)) {
      closeTo = g->pos;
      Describe("biting " + g->name + " into an ally, seen or in the boss's reach");
    }
  // Last of all the boss itself, where it stands; next to a beam it is left alone until it
  // moves off (a bite there would swell the parasite into the beam).
  if (!chosen) {
    Path w = FindPath(grid, toBoss);
    if (!w.found) {
      want_ = {};
      Describe("waiting for a way to " + boss->tag);
      blocker_ = boss->tag + " at " + At(boss->pos) + " cannot be reached (" + fight + ")";
      return;
    }
    chosen = w;
    closeTo = boss->pos;
    Describe("biting " + boss->tag + ", " + fight);
  }
  if (Distance(at, closeTo) < 1.8f || chosen->points.size() < 2) {
    want_ = Normalized(closeTo - at) * 0.6f;  // the last step in; the bite is the game's
    return;
  }
  FollowWay(*chosen);
}

const GuardView* Bot::CheapestGuardAnyway(const PathRequest& base, std::optional<Path>& way,
                                          const PieceView* boss, float reach) const {
  const GuardView* cheapest = nullptr;
  for (const GuardView& g : view_.guards()) {
    if (!g.takeable || (boss && Distance(g.pos, boss->pos) <= reach)) continue;
    PathRequest r = base;
    r.from = view_.player().pos;
    r.to = g.pos - g.sight.forward * kBiteReach;
    r.arriveWithin = 0.5f;
    Path w = FindPath(view_.grid(), r);
    if (w.found && (!way || w.cost < way->cost)) {
      way = w;
      cheapest = &g;
    }
  }
  return cheapest;
}

engine::Transform* Bot::BossWeaponCard(BaseBox* box) const {
  auto* offer = dynamic_cast<SelectSkillBox*>(box);
  if (!offer || !view_.player().bossLevel) return nullptr;
  for (const engine::Ref<SelectSkillSlot>& card : offer->selectSkillSlots)
    if (card && card->wacthAds && card->gameObject().activeInHierarchy()) return &card->transform();
  return nullptr;
}

void Bot::FollowWay(const Path& way) {
  // Next to a beam it steers for the next cell: three ahead would cut a corner into it.
  const std::vector<Vec2>& pts = way.points;
  const size_t ahead = NearLaser(view_.grid(), view_.player().pos) ? 1 : 3;
  want_ = Normalized(pts[std::min(ahead, pts.size() - 1)] - view_.player().pos);
}

void Bot::TraceFight(const PieceView& boss) const {
  // PARASITE_BOT_DEBUG=1: the fight, on stderr with the bot's mind.
  static const bool debug = std::getenv("PARASITE_BOT_DEBUG") != nullptr;
  if (!debug) return;
  const PlayerView& p = view_.player();
  std::fprintf(
      stderr,
      "  fight %.2f: hp %.0f, bite %.0f%s; %s %s hp %.0f/%.0f, %.1f away%s, fighting %s%s\n", Now(),
      double(p.hp), double(p.biteDamage), p.weaponSkill ? " (weapon)" : "", boss.tag.c_str(),
      At(boss.pos).c_str(), double(boss.hp), double(boss.totalHp),
      double(Distance(p.pos, boss.pos)), boss.retreating ? ", breaking off" : "",
      boss.hasTarget ? At(boss.targetPos).c_str() : "no one",
      boss.targetsPlayer ? " (the player)" : "");
  for (const GuardView& g : view_.guards())
    if (g.ally)
      std::fprintf(stderr, "    ally %s at %s hp %.0f, %.1f from the boss\n", g.name.c_str(),
                   At(g.pos).c_str(), double(g.hp), double(Distance(g.pos, boss.pos)));
}

}  // namespace bot
