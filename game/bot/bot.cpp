#include "game/bot/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/input/input.h"
#include "game/core/game_controller.h"
#include "game/core/observer_name.h"
#include "game/player/joystick_manager.h"
#include "game/player/player_controller.h"
#include "game/ui/select_skill_box.h"
#include "game/ui/shop_box.h"

namespace bot {

namespace {

// Where the finger rests: the lower middle of the screen, where a thumb sits.
constexpr float kBaseX = 540, kBaseY = 1400;
// How far the finger goes from the base for full speed (the stick's radius is 170).
constexpr float kThrow = 250;
constexpr int kPlanEvery = 3;       // frames between plans

std::string At(Vec2 p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", double(p.x), double(p.z));
  return buf;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

}  // namespace

std::string BotReport::Summary() const {
  std::string s = "level " + std::to_string(level) + ": ";
  if (won)
    s += "won in " + Seconds(gameSeconds);
  else
    s += "NOT won after " + Seconds(gameSeconds) + ": " + reason;
  s += "; seen " + std::to_string(timesSeen) + " times, " + std::to_string(deaths) + " deaths, " +
       std::to_string(hostsTaken) + " hosts taken";
  if (!won) {
    if (!lastState.empty()) s += "\n  last state: " + lastState;
    if (!seenBy.empty()) s += "\n  last seen by: " + seenBy;
    if (!blockedBy.empty()) s += "\n  stuck on: " + blockedBy;
  }
  return s;
}

std::string BotReport::Json() const {
  namespace Trace = engine::Trace;
  return "{\"level\":" + std::to_string(level) + ",\"won\":" + (won ? "true" : "false") +
         ",\"seconds\":" + Trace::Number(gameSeconds) + ",\"seen\":" + std::to_string(timesSeen) +
         ",\"deaths\":" + std::to_string(deaths) + ",\"hosts\":" + std::to_string(hostsTaken) +
         ",\"reason\":" + Trace::Quote(reason) + ",\"lastState\":" + Trace::Quote(lastState) +
         ",\"seenBy\":" + Trace::Quote(seenBy) + ",\"blockedBy\":" + Trace::Quote(blockedBy) + "}";
}

Bot::Bot(BotOptions options) : options_(options) { report_.level = options.level; }

Bot::~Bot() {
  if (subscribed_) {
    Observer::Instance().RemoveObserver(ObserverName::WIN, onWin_);
    Observer::Instance().RemoveObserver(ObserverName::CLICK_TO_PLAY, onClickPlay_);
  }
}

double Bot::Now() const {
  return engine::TicksToSeconds(engine::Runtime::Current().time().gameTicks) - startSeconds_;
}

void Bot::Pointer(engine::InputEvent::Type type, float x, float y) {
  engine::InputState& in = engine::Input::State();
  engine::InputEvent e;
  e.type = type;
  e.position = {x * float(in.screenWidth) / 1080.0f,
                float(in.screenHeight) - y * float(in.screenHeight) / 1920.0f};
  in.Queue(e);
  if (type == engine::InputEvent::Type::PointerUp) {
    fingerDown_ = false;
    return;
  }
  fingerDown_ = true;
  dragX_ = x;
  dragY_ = y;
}

void Bot::Down(float x, float y) { Pointer(engine::InputEvent::Type::PointerDown, x, y); }
void Bot::Drag(float x, float y) { Pointer(engine::InputEvent::Type::PointerMove, x, y); }
void Bot::Up(float x, float y) { Pointer(engine::InputEvent::Type::PointerUp, x, y); }

void Bot::Key(bool down) {
  engine::InputEvent e;
  e.type = down ? engine::InputEvent::Type::KeyDown : engine::InputEvent::Type::KeyUp;
  e.key = engine::KeyCode::K;
  engine::Input::State().Queue(e);
}

void Bot::Fail(const std::string& reason) {
  report_.finished = true;
  report_.won = false;
  report_.reason = reason;
  report_.lastState = doing_;
  if (report_.blockedBy.empty()) report_.blockedBy = blocker_;
  phase_ = Phase::Done;
}

void Bot::Describe(const std::string& doing) {
  const PlayerView& p = view_.player();
  doing_ = std::string(p.bare ? "bare" : "in a host (" + p.hostWeapon + ")") + " at " + At(p.pos) +
           ", " + doing;
  // PARASITE_BOT_DEBUG=1 follows the bot's mind on stderr (never the game's log).
  static const bool debug = std::getenv("PARASITE_BOT_DEBUG") != nullptr;
  if (debug && doing_ != lastTold_) {
    std::fprintf(stderr, "bot %.2f: %s (%.0f hp, reach %.1f)\n", Now(), doing_.c_str(),
                 double(p.hp), double(p.hostReach));
    for (const GuardView& g : view_.guards())
      if (Distance(g.pos, p.pos) < 10)
        std::fprintf(stderr, "    %s %s at %s, %.1f away, %s, watching %d\n", g.name.c_str(),
                     EnemyStateName(g.state), At(g.pos).c_str(), double(Distance(g.pos, p.pos)),
                     LineOfSight(g.pos, p.pos, view_.opaque()) ? "in sight" : "behind a wall",
                     int(g.watching));
    lastTold_ = doing_;
  }
}

void Bot::BeforeFrame(int64_t frame) {
  if (phase_ == Phase::Done) return;
  if (startSeconds_ < 0)
    startSeconds_ = engine::TicksToSeconds(engine::Runtime::Current().time().gameTicks);
  report_.gameSeconds = Now();
  switch (phase_) {
    case Phase::Boot:
      if (frame >= 10 && view_.Ready()) {
        view_.Build();
        if (PlayerController* pc = view_.controller()) {
          onWin_ = CallBackObserver::FromFunction([this](const std::any&) { wonTopic_ = true; },
                                                  &pc->gameObject());
          Observer::Instance().AddObserver(ObserverName::WIN, onWin_);
          onClickPlay_ = CallBackObserver::FromFunction(
              [this](const std::any&) { clickedPlay_ = true; }, &pc->gameObject());
          Observer::Instance().AddObserver(ObserverName::CLICK_TO_PLAY, onClickPlay_);
          subscribed_ = true;
        }
        phase_ = Phase::Tap;
      } else if (frame > 600) {
        Fail("the level never came up (no player, map manager or navigation mesh)");
      }
      return;
    case Phase::Tap:
      if (SkipSkillOffer(frame)) return;  // the shop's unlock notice opens before play
      if (fingerDown_) return;            // its tap is still being lifted
      Down(kBaseX, kBaseY);
      phase_ = Phase::WaitPlay;
      phaseFrame_ = frame;
      return;
    case Phase::WaitPlay:
      if (fingerDown_ && frame >= phaseFrame_ + 2) {
        Up(kBaseX, kBaseY);
        fingerUpAt_ = frame;
      }
      if (SkipSkillOffer(frame)) return;
      // A tap that landed while a box was closing starts nothing: tap again.
      if (subscribed_ && !clickedPlay_ && !fingerDown_ && frame - fingerUpAt_ > kRetapFrames) {
        phase_ = Phase::Tap;
        return;
      }
      if (GameController* gc = GameController::Instance();
          gc && gc->gameState == GameState::PLAYING && !fingerDown_) {
        phase_ = Phase::Play;
        lastProgress_ = Now();
      } else if (frame - phaseFrame_ > 600) {
        Fail("play never started after the first tap");
      }
      return;
    case Phase::Play:
      if (frame % kPlanEvery == 0) Plan();
      if (phase_ != Phase::Play) return;
      if (view_.mapWon() || wonTopic_) {
        phase_ = Phase::WalkOut;
        wonAt_ = Now();
        want_ = {};
      }
      Steer(frame);
      if (Now() > options_.budgetSeconds)
        Fail("not won within its budget of " + Seconds(options_.budgetSeconds));
      else if (Now() - lastProgress_ > options_.stuckSeconds)
        Fail("no progress for " + Seconds(options_.stuckSeconds));
      return;
    case Phase::WalkOut:
      want_ = {};
      Steer(frame);
      if (wonTopic_) {
        report_.finished = true;
        report_.won = true;
        phase_ = Phase::Done;
      } else if (Now() - wonAt_ > 10) {
        Fail("reached the win point but the level never published \"WIN\"");
      }
      return;
    case Phase::Done:
      return;
  }
}

// The box open in front of play, if any: the skill offer (from level 3) or, on the level
// after the first boss, the shop's unlock notice. Both have their main button at
// "Panel/Primary" (SKIP, OK).
static BaseBox* OpenBoxBeforePlay() {
  BaseBox* boxes[] = {SelectSkillBox::instance().get(), UnlockShopBox::instance().get()};
  for (BaseBox* box : boxes)
    if (box && box->gameObject().activeInHierarchy() && !(box->backObj && box->backObj->isDoOffed))
      return box;
  return nullptr;
}

bool Bot::SkipSkillOffer(int64_t frame) {
  // A box in front of play is put away as a player in a hurry would: a tap on its button.
  constexpr int64_t kPoppedIn = 45;  // frames: the box pops in over half a second
  BaseBox* box = OpenBoxBeforePlay();
  if (!box) {
    offerSince_ = -1;
    return false;
  }
  if (offerSince_ < 0) offerSince_ = frame;
  engine::Transform* skip = BossWeaponCard(box);
  if (!skip) skip = box->transform().Find("Panel/Primary");
  if (!skip || frame - offerSince_ < kPoppedIn) return true;
  const engine::Vector3 at = skip->position();  // screen pixels, origin bottom-left
  const engine::InputState& in = engine::Input::State();
  const float x = at.x * 1080.0f / float(in.screenWidth);
  const float y = (float(in.screenHeight) - at.y) * 1920.0f / float(in.screenHeight);
  if (!fingerDown_) {
    Down(x, y);
    skipDownAt_ = frame;
  } else if (frame >= skipDownAt_ + 2) {
    Up(x, y);
    fingerUpAt_ = frame;
  }
  return true;
}

void Bot::Steer(int64_t frame) {
  if (keyDownFrame_ >= 0 && frame > keyDownFrame_) {
    Key(false);
    keyDownFrame_ = -1;
  }
  if (killHost_) {
    killHost_ = false;
    if (frame - lastKill_ > 90 && keyDownFrame_ < 0) {
      Key(true);
      keyDownFrame_ = frame;
      lastKill_ = frame;
    }
  }
  if (Length(want_) > 0.05f) {
    if (!fingerDown_) {
      if (frame - fingerUpAt_ >= 3) {
        Down(kBaseX, kBaseY);
        fingerSince_ = frame;
      }
      return;
    }
    const float x = kBaseX + want_.x * kThrow, y = kBaseY - want_.z * kThrow;
    if (x != dragX_ || y != dragY_) Drag(x, y);
    // A stick that does not answer (the tutorial's hand holds it): lift and touch again.
    JoystickManager* sticks = JoystickManager::Instance();
    const bool answers = sticks && Length({sticks->axis().x, sticks->axis().y}) > 0.01f;
    if (!answers && frame - fingerSince_ > 20) {
      Up(dragX_, dragY_);
      fingerUpAt_ = frame;
    }
    if (answers) fingerSince_ = frame;
  } else if (fingerDown_ && (dragX_ != kBaseX || dragY_ != kBaseY)) {
    Drag(kBaseX, kBaseY);
  }
}

void Bot::WatchGuards() {
  const std::vector<GuardView>& guards = view_.guards();
  if (lastStates_.size() != guards.size()) lastStates_.assign(guards.size(), EnemyState::Patrol);
  for (size_t i = 0; i < guards.size(); ++i) {
    const GuardView& g = guards[i];
    const bool alarmed = g.state == EnemyState::Alert || g.state == EnemyState::Chase;
    const bool was = lastStates_[i] == EnemyState::Alert || lastStates_[i] == EnemyState::Chase;
    if (g.watching && alarmed && !was) {
      ++report_.timesSeen;
      report_.seenBy =
          g.name + " (" + EnemyStateName(g.state) + ") at " + At(g.pos) + ", " + Seconds(Now());
    }
    lastStates_[i] = g.state;
  }
}

void Bot::StampDanger() {
  Grid& grid = view_.grid();
  grid.ClearDanger();
  MarkSealedGuards();
  const PlayerView& p = view_.player();
  for (const GuardView& g : view_.guards()) {
    if (!g.watching || (g.id == rushing_ && Now() < rushUntil_)) continue;
    // One behind glass that hunts the parasite cannot come for it: it looks and shoots.
    if (g.hunting && !Sealed(g.id)) {
      // It knows where the player is: keep out of its reach, unless the host outranges it.
      if (p.bare || p.hostReach < g.reach) StampReach(grid, g.id, g.pos, g.reach);
      continue;
    }
    if (Sealed(g.id)) {
      StampSealedSight(g);
      continue;
    }
    StampSight(grid, g.sight, view_.opaque(), g.state == EnemyState::Alert ? 2.0f : 1.0f);
  }
  for (const Watch& w : view_.watches()) StampWatch(grid, w);
}

std::optional<Approach> Bot::ApproachFor(const GuardView& g, const PathRequest& base) const {
  // The bot clears a guard by biting it: in a host it walks up behind the guard, leaves
  // the host there and bites bare (a host's shots are for guards it cannot walk up to,
  // bot_shoot.cpp).
  ApproachRules rules;
  rules.opaque = &view_.opaque();
  return ChooseApproach(view_.grid(), g.sight, g.pos, view_.player().pos, kBiteReach, base, rules);
}

void Bot::NoteWait(int guard) {
  notedWait_ = guard != kNoOne;
  if (guard != waitingFor_) {
    waitingFor_ = guard;
    waitingSince_ = Now();
  } else if (guard >= 0 && Now() - waitingSince_ > 4.0) {
    rushing_ = guard;
    rushUntil_ = Now() + 10.0;
    waitingFor_ = kNoOne;
  }
}

void Bot::Plan() {
  notedWait_ = false;
  view_.Refresh();
  WatchGuards();
  StampDanger();
  PlanBeams();
  const PlayerView& p = view_.player();
  if (!p.exists) return;
  if (p.dead) {
    ++report_.deaths;
    Describe("killed");
    Fail("the parasite died");
    return;
  }
  const Grid& grid = view_.grid();
  const Vec2 at = p.pos;
  int hx, hz;
  grid.CellOf(at, hx, hz);
  const float hereDanger = grid.Danger(hx, hz);
  // Hunted, waiting is the worst thing to do: the guard closes in and strikes.
  const GuardView* hunter = nullptr;
  for (const GuardView& g : view_.guards())
    if (g.watching && g.hunting) hunter = &g;
  if (wasBare_ && !p.bare) {
    ++report_.hostsTaken;
    lastProgress_ = Now();
  }
  if (!wasBare_ && p.bare && NearLaser(grid, at) && Length(lastWant_) > 0.05f) {
    // The beam took the host: straight on through it, across the beam, at full speed.
    const PieceView* beam = NearestLaser(at);
    crossDir_ = Normalized(lastWant_);
    if (beam) {
      const bool acrossZ = beam->box.max.x - beam->box.min.x > beam->box.max.z - beam->box.min.z;
      crossDir_ = acrossZ ? Vec2{0, lastWant_.z >= 0 ? 1.0f : -1.0f}
                          : Vec2{lastWant_.x >= 0 ? 1.0f : -1.0f, 0};
    }
    crossUntil_ = Now() + 0.6;
    lastProgress_ = Now();
    BeamTookHost(at);
  }
  wasBare_ = p.bare;
  if (CrossingBeam(grid, at)) return;
  if (Now() < crossUntil_ || (crossUntil_ > 0 && p.bare && OnLaser(grid, at))) {
    want_ = crossDir_;
    Describe("crossing the laser beam that took its host");
    return;
  }
  crossUntil_ = -1;
  if (p.biting && !p.bossLevel) {  // a boss bite leaves the parasite free to move
    want_ = {};
    Describe("biting");
    return;
  }

  PathRequest base;
  base.doorsOpen = p.keys > 0;
  base.lasersOk = !p.bare;
  if (Evade(base)) return;  // a guard is onto it: meet it, or break its sight

  if (p.bossLevel || !view_.hasWinPoint()) {
    for (const PieceView& boss : view_.bosses())
      if (!boss.fightable) {
        Describe("facing " + boss.tag + " at " + At(boss.pos));
        blocker_ = boss.tag + " at " + At(boss.pos) + " has no boss component to bite yet";
        Fail("a boss level: the boss cannot be fought yet");
        return;
      }
    PlanBoss(base);
    return;
  }
  std::optional<Path> chosen;
  const GuardView* biteTarget = nullptr;
  Vec2 biteFrom;

  // A guard it has waited on too long: straight at it from the nearest side.
  if (rushing_ >= 0 && Now() < rushUntil_ && size_t(rushing_) < view_.guards().size()) {
    const GuardView& g = view_.guards()[size_t(rushing_)];
    if (g.takeable && (p.bare || !p.bossLevel)) {
      if (std::optional<Approach> app = ApproachFor(g, base)) {
        chosen = app->path;
        biteTarget = &g;
        biteFrom = app->point;
        Describe("rushing " + g.name + ", which never looked away");
      }
    }
  }
  if (rushing_ >= 0 && !chosen) {
    if (Now() < rushUntil_) NoWayBehind(rushing_);
    rushing_ = kNoOne;
  }

  // A host first (the one with the best weapon reachable unseen from behind); in a host, a
  // much better weapon near by is worth leaving this one for.
  if (!chosen && !p.bossLevel) {
    const float current = p.bare ? -1000 : WeaponScore(p.hostWeapon, p.hostReach);
    float bestScore = -1e9f;
    for (const GuardView& g : view_.guards()) {
      if (!g.takeable || g.hunting) continue;
      const float worth = WeaponScore(g.weapon, g.reach);
      if (!p.bare && worth < current + 2) continue;
      if (KeepsHostForBeam(g)) continue;
      std::optional<Approach> app = ChooseApproach(grid, g.sight, g.pos, at, kBiteReach, base);
      if (!app || app->path.length > (p.bare ? 70.0f : 20.0f)) continue;
      const float score = worth * 5 - app->path.length;
      if (score > bestScore) {
        bestScore = score;
        chosen = app->path;
        biteTarget = &g;
        biteFrom = app->point;
      }
    }
    if (biteTarget && !p.bare) {
      if (Distance(at, biteFrom) < 2.5f) {
        killHost_ = true;
        want_ = {};
        Describe("leaving its host for " + biteTarget->name + "'s " + biteTarget->weapon);
        return;
      }
      Describe("going for a better weapon: " + biteTarget->name);
    } else if (biteTarget) {
      Describe("taking " + biteTarget->name + " (" + biteTarget->weapon + ") from behind");
    }
  }

  if (!chosen && view_.hasWinPoint()) {
    PathRequest r = base;
    r.from = at;
    r.to = view_.winPoint();
    r.arriveWithin = std::max(0.5f, view_.winRange() - 1.5f);
    Path w = FindPath(grid, r);
    if (!w.found) {
      PathRequest open = r;
      open.doorsOpen = true;
      open.lasersOk = true;
      Path wo = FindPath(grid, open);
      std::string door;
      for (const Vec2& c : wo.points) {
        int cx, cz;
        grid.CellOf(c, cx, cz);
        if (grid.At(cx, cz) == Grid::Door && door.empty())
          door = "the locked door at " + At(view_.pieces()[size_t(grid.TagAt(cx, cz))].pos);
        if (grid.At(cx, cz) == Grid::Laser && door.empty() && p.bare)
          door = "the laser door at " + At(view_.pieces()[size_t(grid.TagAt(cx, cz))].pos) +
                 " (no host to spare)";
      }
      if (!wo.found) {
        Describe("looking for a way to the win point");
        Fail("no way to the win point at " + At(view_.winPoint()));
        return;
      }
      // Only a laser beam in the way: a host to spare is needed first. Wait on the nearest
      // guard to take; waiting on it too long turns into a rush (above).
      if (WaitForSectionHost(door)) return;
      PathRequest withHost = r;
      withHost.lasersOk = true;
      if (p.bare && FindPath(grid, withHost).found) {
        const GuardView* nearest = nullptr;
        for (const GuardView& g : view_.guards())
          if (g.takeable && (!nearest || Distance(at, g.pos) < Distance(at, nearest->pos)))
            nearest = &g;
        if (nearest) {
          want_ = {};
          blocker_ = door;
          Describe("waiting for a host to take through " + door + ": " + nearest->name);
          NoteWait(nearest->id);
          return;
        }
      }
      // Keys before their doors: the nearest key not yet reached.
      std::optional<Path> toKey;
      const auto& pieces = view_.pieces();
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].tag != "Key") continue;
        if (std::find(keysReached_.begin(), keysReached_.end(), int(i)) != keysReached_.end())
          continue;
        if (Distance(at, pieces[i].pos) < 0.8f) {
          keysReached_.push_back(int(i));
          lastProgress_ = Now();
          continue;
        }
        PathRequest k = base;
        k.from = at;
        k.to = pieces[i].pos;
        Path kp = FindPath(grid, k);
        if (kp.found && (!toKey || kp.cost < toKey->cost)) toKey = kp;
      }
      if (toKey) {
        chosen = toKey;
        Describe("fetching a key for " + door);
      } else {
        blocker_ = door + " stays shut (keys carried: " + std::to_string(p.keys) +
                   ", keys reached: " + std::to_string(keysReached_.size()) + ")";
        Describe("at " + door);
        Fail("the way to the win point is shut");
        return;
      }
    } else if (w.Unseen()) {
      chosen = w;
      Describe("going to the win point");
    } else if (w.Dashable() && waitingFor_ >= 0 && Now() - waitingSince_ > 1.5) {
      chosen = w;
      Describe("dashing across a far cone to the win point");
    } else {
      // The way is watched. Clear the guard that watches it, if it can be reached unseen.
      const GuardView* watcher = nullptr;
      if (w.firstSeenBy >= 0 && size_t(w.firstSeenBy) < view_.guards().size())
        watcher = &view_.guards()[size_t(w.firstSeenBy)];
      std::string who = watcher ? watcher->name + " (" + EnemyStateName(watcher->state) + ")"
                                : "a security camera";
      blocker_ = "the way to the win point is watched by " + who;
      if (watcher && watcher->takeable) {
        if (std::optional<Approach> app = ApproachFor(*watcher, base)) {
          chosen = app->path;
          biteTarget = watcher;
          biteFrom = app->point;
          Describe("clearing " + who + ", which watches the way, from behind");
        }
      }
      if (!chosen && PlanShot(w, base)) return;
      if (!chosen && hunter) {
        chosen = w;
        Describe("running for the win point, hunted by " + hunter->name);
      }
      if (!chosen) {
        const float ahead =
            w.firstSeenAt > 0 ? Distance(at, w.points[size_t(w.firstSeenAt)]) : 0.0f;
        if (ahead > 3.0f || hereDanger >= kSeenCost) {
          // Walk up to where the watched part starts, or out of a cone one is caught in.
          chosen = w;
          if (hereDanger < kSeenCost && w.firstSeenAt > 0)
            chosen->points.resize(size_t(w.firstSeenAt));
          Describe("closing in on the watched part of the way");
          NoteWait(w.firstSeenBy);
        } else {
          want_ = {};
          Describe("waiting for " + who + " to look away");
          NoteWait(w.firstSeenBy);
          return;
        }
      }
    }
  }

  // Progress: closer to the win point than ever, or a host taken (above).
  if (view_.hasWinPoint()) {
    const float d = Distance(at, view_.winPoint());
    if (d < bestWinDistance_ - 1.0f) {
      bestWinDistance_ = d;
      lastProgress_ = Now();
    }
  }

  // Behind the guard to clear, in a host: leave the host; the bare parasite bites.
  if (biteTarget && !p.bare && Distance(at, biteFrom) < 1.0f) {
    killHost_ = true;
    want_ = {};
    Describe("leaving its host behind " + biteTarget->name + " to bite it");
    return;
  }
  if (!chosen || chosen->points.size() < 2) {
    want_ = {};
    if (biteTarget) want_ = Normalized(biteTarget->pos - at) * 0.6f;  // the last step in
    return;
  }
  // Hold where the next steps are watched and this one is not: the guard turns away soon.
  const std::vector<Vec2>& pts = chosen->points;
  for (size_t i = 1; i < pts.size() && i <= 4; ++i) {
    int cx, cz;
    grid.CellOf(pts[i], cx, cz);
    if (grid.Danger(cx, cz) >= kSeenCost && hereDanger < kSeenCost && !hunter) {
      want_ = {};
      NoteWait(grid.DangerBy(cx, cz));
      Describe("waiting: the next steps are in " +
               std::string(grid.DangerBy(cx, cz) >= 0 ? "a guard's cone" : "a camera's circle"));
      return;
    }
  }
  if (rushing_ < 0 && !notedWait_) NoteWait(kNoOne);
  const Vec2 target = pts[std::min<size_t>(LookAhead(), pts.size() - 1)];
  want_ = Normalized(target - at);
  if (biteTarget && Distance(at, biteFrom) < 0.7f) want_ = Normalized(biteTarget->pos - at) * 0.6f;
  if (!p.bare) lastWant_ = want_;
}

bool Bot::OnLaser(const Grid& grid, Vec2 at) const {
  int cx, cz;
  grid.CellOf(at, cx, cz);
  return grid.At(cx, cz) == Grid::Laser;
}

bool Bot::NearLaser(const Grid& grid, Vec2 at) const {
  const float reach = 1.5f;
  for (float dz = -reach; dz <= reach; dz += grid.cellSize())
    for (float dx = -reach; dx <= reach; dx += grid.cellSize())
      if (OnLaser(grid, at + Vec2{dx, dz})) return true;
  return false;
}

const PieceView* Bot::NearestLaser(Vec2 at) const {
  const PieceView* best = nullptr;
  for (const PieceView& piece : view_.pieces())
    if (piece.tag == "LaserDoor" && (!best || Distance(at, piece.pos) < Distance(at, best->pos)))
      best = &piece;
  return best;
}

}  // namespace bot
