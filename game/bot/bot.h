#pragma once
// Bot: plays a level the way a player does, through the input path alone: a tap on the
// floating joystick to start, a finger held on it and dragged toward where the parasite
// should walk, taps again when the stick does not answer (the tutorial's hand), and the
// kill-host key. Before every frame it reads the level (BotView) and plans (bot_planner.h):
// it takes the host with the best weapon it can reach from behind unseen, walks around
// the guards' cones to the win point, waits where the way ahead is watched until the
// guard turns, clears a guard that shuts the only way by taking it or striking it from
// behind, shoots guards behind glass from a host with a gun, goes for a key when a locked
// door shuts the way.
//
// It never changes the game's state and never writes to the game's log, so a recording of
// its run (--record) replays to the same trace. Its findings go to its report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/bot/bot_planner.h"
#include "game/bot/bot_view.h"
#include "game/core/observer.h"

class BaseBox;
namespace engine {
class Transform;
}

namespace bot {

// Where the bot bites a guard from: this far from its centre, inside the bite's 1.5 of its
// body.
inline constexpr float kBiteReach = 1.6f;

struct BotOptions {
  int level = 1;
  double budgetSeconds = 150;  // game seconds to win in
  double stuckSeconds = 40;    // game seconds without progress that end the attempt
};

struct BotReport {
  int level = 0;
  bool finished = false;
  bool won = false;
  double gameSeconds = 0;
  int timesSeen = 0;  // a guard turned alert or chasing
  int deaths = 0;
  int hostsTaken = 0;
  // Why it did not win: what it was doing, and what stopped it.
  std::string reason;
  std::string lastState;  // "bare at (x, z), going to WinPoint (...)"
  std::string seenBy;     // the guard that last saw it, with its state and when
  std::string blockedBy;  // the door it could not open, the guard that shut the way
  // One line for the console: "level 3: won in 21.4 s, seen 0 times, 0 deaths".
  std::string Summary() const;
  // The same as one JSON object, for the tools that collect the bot's runs.
  std::string Json() const;
};

class Bot {
 public:
  explicit Bot(BotOptions options);
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // Before frame `frame` (from 1): reads the level and queues this frame's input.
  void BeforeFrame(int64_t frame);
  // True once the run is over (won, or failed); the runner then ends it.
  bool finished() const { return report_.finished; }
  const BotReport& report() const { return report_; }

 private:
  enum class Phase { Boot, Tap, WaitPlay, Play, WalkOut, Done };

  void Plan();
  void Steer(int64_t frame);
  // Taps the main button of a box open in front of play (the skill offer, the shop's
  // unlock notice) once it has popped in; false while none is open.
  bool SkipSkillOffer(int64_t frame);
  void Fail(const std::string& reason);
  void Describe(const std::string& doing);
  void StampDanger();
  void WatchGuards();
  double Now() const;

  // Input, in pixels of the 1080 x 1920 reference screen.
  void Down(float x, float y);
  void Drag(float x, float y);
  void Up(float x, float y);
  void Key(bool down);
  void Pointer(engine::InputEvent::Type type, float x, float y);

  BotOptions options_;
  double startSeconds_ = -1;  // the game clock when the bot began: its times count from there
  BotReport report_;
  BotView view_;
  Phase phase_ = Phase::Boot;
  int64_t phaseFrame_ = 0;
  bool fingerDown_ = false;
  int64_t fingerSince_ = 0;
  int64_t fingerUpAt_ = 0;
  int64_t offerSince_ = -1;
  int64_t skipDownAt_ = -1;
  float dragX_ = 0, dragY_ = 0;
  Vec2 want_;  // the stick direction wanted, length 0..1
  bool killHost_ = false;
  int64_t keyDownFrame_ = -1;
  int64_t lastKill_ = -100000;
  double lastProgress_ = 0;
  float bestWinDistance_ = 1e9f;
  int takenAtProgress_ = 0;
  std::vector<EnemyState> lastStates_;
  double wonAt_ = -1;
  std::string doing_;
  std::string lastTold_;
  std::string blocker_;
  bool wonTopic_ = false;
  bool wasBare_ = true;
  bool subscribed_ = false;
  CallBackObserver onWin_;
  CallBackObserver onClickPlay_;
  bool clickedPlay_ = false;  // the first touch reached the joystick ("CLICK_TO_PLAY")
  static constexpr int64_t kRetapFrames = 30;
  // Waiting on a guard that never looks away ends in a rush: its cone is left out of the
  // plan for a while and the bot takes (or strikes) it from the nearest side.
  int waitingFor_ = kNoOne;
  double waitingSince_ = 0;
  int rushing_ = kNoOne;
  double rushUntil_ = 0;
  bool notedWait_ = false;  // this plan waits on a guard
  void NoteWait(int guard);
  // Where to take (bare) or strike (in a host) a guard from, and the way there.
  std::optional<Approach> ApproachFor(const GuardView& g, const PathRequest& base) const;
  std::vector<int> keysReached_;
  // A host walked into a laser beam dies there; the bare parasite it leaves keeps walking
  // the same way, out of the beam before the door re-arms (its cooldown).
  Vec2 lastWant_;
  Vec2 crossDir_;
  double crossUntil_ = -1;
  // A boss level (bot_boss.cpp): allies first, out of the boss's reach; hang back while
  // they fight it; bite it while it breaks off, and when nothing else is left.
  void PlanBoss(const PathRequest& base);
  // Before a boss fight, the weapon card of the skill offer that a rewarded video pays
  // for: a weapon makes every bite of the boss count several times over.
  engine::Transform* BossWeaponCard(BaseBox* box) const;
  void FollowWay(const Path& way);
  // The guard to bite into an ally whose back is cheapest to reach, seen or not, and the way;
  // with `boss`, none within `reach` of it.
  const GuardView* CheapestGuardAnyway(const PathRequest& base, std::optional<Path>& way,
                                       const PieceView* boss = nullptr, float reach = 0) const;
  void TraceFight(const PieceView& boss) const;
  int allies_ = 0;
  float bossHp_ = -1;
  // Caught (bot_evade.cpp): a guard that hunts the parasite, or has it in sight while
  // alerted, is met as a careful player meets it: bitten when it is near enough to reach
  // bare, shot by the host once it is within the host's reach (closing in on it first),
  // else the bot breaks its line of sight and waits in cover until it gives up.
  // True when it took the hands for this plan.
  bool Evade(const PathRequest& base);
  // The guards onto the parasite now, nearest first.
  std::vector<const GuardView*> Pursuers() const;
  float lastHp_ = -1;
  double hurtAt_ = -100;    // when it last lost hit points
  int closingOn_ = kNoOne;  // the guard the host has turned on and walks up to
  double closingUntil_ = -1;
  int holdingFor_ = kNoOne;  // the guard the host stands and shoots at
  double holdingSince_ = 0;
  std::vector<double> metUntil_;  // by guard: its shots did not reach it; left alone until
  // Steers along `way` (three cells ahead), or straight at `close` for the last step.
  void Follow(const Path& way, std::optional<Vec2> close);
  // A body caught on a corner (a host is wider than the bare parasite): while the stick
  // pushes and the body has not moved for a second, steer for the next cell's centre
  // rather than three cells ahead. How many cells ahead to steer for.
  size_t LookAhead();
  Vec2 stuckAt_;
  double stuckSince_ = -1;
  double lastSteerAt_ = -1;
  double unstickUntil_ = -1;

  // Laser doors, planned section by section (bot_laser.cpp): the beams cut the floor into
  // sections, and a host spent on one leaves the parasite bare in the next. In a host with
  // a beam still ahead, it keeps the host rather than walk it up to a better weapon that its
  // own shots would kill first; bare with a beam ahead, it takes a guard of its own section
  // before anything else (waiting on it, then rushing it); the walk across a beam stops as
  // soon as the parasite is out of it when the way straight on is watched; and a key just
  // past a beam is picked up and the parasite steps back out before the beam re-arms.
  void PlanBeams();
  bool KeepsHostForBeam(const GuardView& target) const;
  void BeamTookHost(Vec2 at);
  bool CrossingBeam(const Grid& grid, Vec2 at);
  bool WaitForSectionHost(const std::string& door);
  bool StepOutOfSight(Vec2 at, const std::string& doing);
  // A guard of the section whose back even a rush could not reach unseen is not waited on
  // for a while (one that stands guard never turns): the plan goes on, to the keys first.
  void NoWayBehind(int guard);
  int noWayBehind_ = kNoOne;
  double noWayUntil_ = -1;
  std::vector<int> sections_;
  bool beamAhead_ = false;  // the way to the win point crosses a beam from here
  double beamFiredAt_ = -1;
  int keysAtFire_ = 0;
  bool keyDash_ = false, keyDashBack_ = false;
  Vec2 keyDashTo_, keyDashFrom_;

  // Shooting from a host (bot_shoot.cpp): guards behind glass, or any the bot cannot bite
  // unseen, that watch the way are shot from where the host's weapon reaches them out of
  // the near cones; past guards that cannot come to it (sealed behind glass) and that it
  // cannot shoot, the bare parasite runs.
  void MarkSealedGuards();
  bool Sealed(int guard) const;
  void StampSealedSight(const GuardView& g);
  bool PlanShot(const Path& way, const PathRequest& base);
  bool HostShoots() const;
  void FollowShotWay(const Path& way, Vec2 goal);
  std::vector<bool> sealed_;  // by guard id: no walk leads from it to the parasite
  int shootingAt_ = kNoOne;
  Vec2 shotSpot_;
  double runningPastUntil_ = -1;
  // The spot it fires from, since when, and when it last stood there firing; spots whose
  // shots did not bring their guard down are not taken again for it.
  Vec2 firingFrom_;
  double firingSince_ = -1;
  double firingSeen_ = -1;
  struct VainShot {
    int guard;
    Vec2 from;
  };
  std::vector<VainShot> vainShots_;
  bool OnLaser(const Grid& grid, Vec2 at) const;
  bool NearLaser(const Grid& grid, Vec2 at) const;
  const PieceView* NearestLaser(Vec2 at) const;
};

}  // namespace bot
