/*
 * Runs the skill offer: the box draws skills onto its cards, pulses them on a timer and turns a
 * choice or a dismissal into the start of play. A card handles its own payment and announces
 * itself on the observer bus; the box listens there and hides. Hide and ActionDoOff both end in
 * StartPlay, which does its work once for each Show. Timers and video callbacks can outlive a
 * click, so they are disposed or hold references that are tested before use.
 */
#include "game/ui/select_skill_box.h"

#include <algorithm>
#include <utility>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/timing/timers.h"
#include "engine/tween/ease.h"
#include "engine/tween/sequence_handle.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/sprite.h"
#include "game/audio/music_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/helper.h"
#include "game/core/my_strings.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/joystick_manager.h"
#include "game/screens/path_prefabs.h"
#include "game/services/advertisements.h"
#include "game/ui/particle_control.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(SelectSkillSlot) {
  t.Field("bg", &SelectSkillSlot::bg);
  t.Field("coinIcon", &SelectSkillSlot::coinIcon);
  t.Field("title", &SelectSkillSlot::title);
  t.Field("priceText", &SelectSkillSlot::priceText);
  t.Field("icon", &SelectSkillSlot::icon);
  t.Field("wacthAds", &SelectSkillSlot::wacthAds);
  t.Method("OnClickBuy", &SelectSkillSlot::OnClickBuy);
  t.Method("ScaleEffect", &SelectSkillSlot::ScaleEffect);
}

ENGINE_REGISTER_COMPONENT(SelectSkillBox) {
  t.Base<BaseBox>();
  t.Field("anims", &SelectSkillBox::anims);
  t.Field("selectSkillSlots", &SelectSkillBox::selectSkillSlots);
  t.Field("moneyReward", &SelectSkillBox::moneyReward);
  t.Field("btnAddMoney", &SelectSkillBox::btnAddMoney);
  t.Method("AddMoney", &SelectSkillBox::AddMoney);
  t.Method("ChangeRandomItem", &SelectSkillBox::ChangeRandomItem);
}

namespace {

void PlayCollectCoin() {
  GameController* controller = GameController::Instance();
  MusicManager* music = MusicManager::Instance();
  if (controller && controller->soundDatabase && music)
    music->PlayOneShot(controller->soundDatabase->CollectCoin, MusicManager::SourceAudio::Effect);
}

// Draws `count` skills from `pool` without repeats, taking them out of it.
std::vector<SkillDataObject> DrawWithoutRepeats(std::vector<SkillDataObject>& pool, size_t count) {
  std::vector<SkillDataObject> drawn;
  engine::RandomSource& random = engine::Runtime::Current().random();
  // Taking each drawn entry out of the pool keeps it from being drawn twice. An exhausted pool
  // ends the loop early, so the result can be shorter than asked.
  while (drawn.size() < count && !pool.empty()) {
    const size_t at = size_t(random.Range(0, int(pool.size())));
    drawn.push_back(pool[at]);
    pool.erase(pool.begin() + std::ptrdiff_t(at));
  }
  return drawn;
}

}  // namespace

// ---- SelectSkillSlot ----------------------------------------------------------------

void SelectSkillSlot::LoadDataSlot(const SkillDataObject& skill) {
  price = PriceOnLevel(DataManager::CurrentLevel());
  if (icon && !skill.skillIcon.empty()) icon->sprite = engine::Sprites::Load(skill.skillIcon);
  if (title) title->text = skill.skillName;
  if (priceText) priceText->text = MyStrings::ScoreShow(price);
  skillType = skill.skillType;
  // Comes after the price text is written, so that a video card shows the free label instead of
  // its coin price.
  if (wacthAds && priceText) priceText->text = kFreeText;
}

void SelectSkillSlot::ScaleEffect() {
  if (!bg) return;
  engine::Transform& card = bg->transform();
  // Stops a pulse that is still running, so that two sequences never drive the same scale.
  pulse_.Kill();
  pulse_ = engine::Tweens::Sequence()
               .Append(engine::DOScale(card, 0.9f, 0.3f).SetEase(engine::Ease::Linear))
               .Append(engine::DOScale(card, 1.0f, 0.75f).SetEase(engine::Ease::OutBack))
               .SetLink(bg->gameObject());
}

void SelectSkillSlot::OnClickBuy() {
  if (wacthAds) {
    engine::Log::Debug("Show video reward");
    // The card may be destroyed while the video plays, so the callback holds a reference it can
    // test instead of a bare this.
    engine::Ref<SelectSkillSlot> self(this);
    Advertisements::Instance()->ShowRewardedVideo(
        [self](bool) {
          if (self) Observer::Instance().Notify(ObserverName::SELLECT_SKILL, self.get());
        },
        SelectSkillBox::kSkillPlacement);
    return;
  }
  // Having exactly the price is enough: on level 10 a card costs 320, so 320 coins buy it and 319
  // do nothing.
  if (DataManager::Gold() < price) return;
  // The cost goes through the HUD when there is one; otherwise the stored gold is lowered
  // directly. Only one of the two may run, or the card would be paid for twice.
  if (UIManager* hud = UIManager::Instance())
    hud->UpdateCoin(-price);
  else
    DataManager::Gold(DataManager::Gold() - price);
  // Sent after payment, because the box reacts to this topic by hiding and starting play.
  Observer::Instance().Notify(ObserverName::SELLECT_SKILL, this);
}

// ---- SelectSkillBox -----------------------------------------------------------------

engine::Ref<SelectSkillBox>& SelectSkillBox::instance() {
  struct Kept {
    engine::Ref<SelectSkillBox> box;
  };
  // Kept with the current runtime rather than in a static variable; the local type serves as its
  // key.
  return engine::Runtime::Current().Global<Kept>().box;
}

SelectSkillBox* SelectSkillBox::Setup() {
  return SetupBox(instance(), Game::PathPrefabs::SELECT_SKILL_BOX);
}

void SelectSkillBox::Subscribe(bool on) {
  // Makes repeated calls harmless: the observer is added once and removed only if it was added.
  if (on == subscribed_) return;
  subscribed_ = on;
  // Adding and removing build the same object and method pair, which is how the bus can match the
  // entry to remove.
  const CallBackObserver callback(this, &SelectSkillBox::OnSellectSkill);
  if (on)
    Observer::Instance().AddObserver(ObserverName::SELLECT_SKILL, callback);
  else
    Observer::Instance().RemoveObserver(ObserverName::SELLECT_SKILL, callback);
}

void SelectSkillBox::Awake() {
  BaseBox::Awake();
  Subscribe(true);
}

void SelectSkillBox::OnDestroy() { Subscribe(false); }

std::vector<SkillDataObject> SelectSkillBox::Catalogue() {
  GameController* controller = GameController::Instance();
  if (!controller || !controller->characterDatabase) return {};
  return controller->characterDatabase->skillDataObjects;
}

bool SelectSkillBox::EnoughSkills(size_t rounds) const {
  const size_t have = Catalogue().size();
  const size_t need = selectSkillSlots.size() * rounds;
  // With 3 cards, one round needs 3 skills and a redraw needs 6, so a catalogue of 5 opens the box
  // but refuses the redraw. A box without cards fails too, although its need is 0.
  if (!selectSkillSlots.empty() && have >= need) return true;
  engine::Log::Warning(
      "SelectSkillBox: the skill catalogue holds " + std::to_string(have) + " skills, " +
      std::to_string(need) + " needed for " + std::to_string(selectSkillSlots.size()) + " cards" +
      (rounds > 1 ? " and a redraw" : "") +
      (rounds > 1 ? "; the redraw is refused" : "; play starts without the offer"));
  return false;
}

void SelectSkillBox::RestartAnims() {
  for (const engine::Ref<engine::TweenAnimation>& anim : anims)
    if (anim) anim->DORestart();
}

void SelectSkillBox::Show() {
  // Rearms StartPlay, which would otherwise return early when the box is shown a second time.
  playStarted_ = false;
  if (auto* group = GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = true;
  // Checked before the base class shows anything and before the joystick is switched off, so a
  // refused offer goes straight to play.
  if (!EnoughSkills(1)) {
    Hide();
    return;
  }
  BaseBox::Show();
  RestartAnims();
  if (JoystickManager* joysticks = JoystickManager::Instance()) joysticks->SetActiveJoystick(false);
  // A copy of the catalogue, so drawing from it leaves the controller's list whole.
  skillDatas = Catalogue();
  DrawAndLoad();
  StartPulse();
}

void SelectSkillBox::DrawAndLoad() {
  randomSkill = DrawWithoutRepeats(skillDatas, selectSkillSlots.size());
  for (size_t i = 0; i < selectSkillSlots.size() && i < randomSkill.size(); ++i)
    if (selectSkillSlots[i]) selectSkillSlots[i]->LoadDataSlot(randomSkill[i]);
}

void SelectSkillBox::StartPulse() {
  // The pulse order is a shuffled copy: the cards keep the skills they were loaded with.
  std::vector<engine::Ref<SelectSkillSlot>> order = selectSkillSlots;
  Helper::DisruptiveListFree(order);
  pulseIndex_ = 0;
  // Drops the timers of an earlier showing, so that the cards are not pulsed by two schedules at
  // once.
  pulseDelay_.Dispose();
  pulseTimer_.Dispose();
  engine::Timers& timers = engine::Runtime::Current().timers();
  // The lambdas are mutable because each keeps its own copy of the order, and the inner one
  // reshuffles its copy between rounds.
  pulseDelay_ = timers.After(this, kPulseDelay, [this, order]() mutable {
    pulseTimer_ =
        engine::Runtime::Current().timers().Interval(this, kPulsePeriod, [this, order]() mutable {
          if (order.empty()) return;
          if (order[pulseIndex_]) order[pulseIndex_]->ScaleEffect();
          // With 3 cards the index runs 0, 1, 2; the step to 3 reshuffles and starts again at 0,
          // so each card has one turn in a round.
          if (++pulseIndex_ >= order.size()) {
            Helper::DisruptiveListFree(order);
            pulseIndex_ = 0;
          }
        });
  });
}

void SelectSkillBox::ChangeRandomItem() {
  if (!EnoughSkills(2)) return;
  RestartAnims();
  skillDatas = Catalogue();
  // Must run before DrawAndLoad, which overwrites randomSkill. With 3 cards and 6 different
  // skills, the 3 on show are removed and the other 3 fill the cards.
  std::erase_if(skillDatas, [this](const SkillDataObject& s) {
    return std::any_of(randomSkill.begin(), randomSkill.end(), [&](const SkillDataObject& shown) {
      return shown.skillType == s.skillType;
    });
  });
  DrawAndLoad();
}

void SelectSkillBox::AddMoney() {
  // Blocks a second request while the video is pending. The callback enables the button again
  // whether or not the video was watched.
  if (btnAddMoney) btnAddMoney->interactable = false;
  engine::Ref<SelectSkillBox> self(this);
  const bool started = Advertisements::Instance()->ShowRewardedVideo(
      [self](bool watched) {
        if (!self) return;
        if (watched) {
          engine::Log::Debug("Show Video Reward");
          PlayCollectCoin();
          UIManager* hud = UIManager::Instance();
          // The fountain credits the coins as its particles land. The default 200 comes in as 50
          // arrivals of 4 coins, with no remainder on the first.
          if (hud && hud->goldParticle)
            hud->goldParticle->PlayControlledParticles(
                engine::Vector2(float(engine::Screen::width()) / 2,
                                float(engine::Screen::height()) / 2),
                self->moneyReward, nullptr);
        }
        if (self->btnAddMoney) self->btnAddMoney->interactable = true;
      },
      kCoinPlacement);
  // Covers a video that did not start, so the button is not left disabled.
  if (!started && btnAddMoney) btnAddMoney->interactable = true;
}

void SelectSkillBox::OnSellectSkill(const std::any&) { Hide(); }

void SelectSkillBox::Hide() {
  // An inactive box has nothing to close, but play must still start, as when the offer is switched
  // off.
  if (gameObject().activeSelf()) {
    if (backObj && !backObj->isDoOffed)
      backObj->DoOffNotDelay();
    else
      BaseBox::Hide();
  }
  // May follow an ActionDoOff that already started play; playStarted_ turns the second call into a
  // no-op.
  StartPlay();
}

void SelectSkillBox::ActionDoOff() { StartPlay(); }

void SelectSkillBox::StartPlay() {
  // Stopped ahead of the guard, so the pulse ends on whichever path gets here.
  pulseDelay_.Dispose();
  pulseTimer_.Dispose();
  if (playStarted_) return;
  playStarted_ = true;
  // While it fades out the box lets touches through: the level is already being played.
  if (auto* group = GetComponent<engine::CanvasGroup>()) group->blocksRaycasts = false;
  // State and joystick are set before the topic goes out, so its observers find the level already
  // in play.
  if (GameController* controller = GameController::Instance())
    controller->gameState = GameState::PLAYING;
  if (JoystickManager* joysticks = JoystickManager::Instance()) joysticks->SetActiveJoystick(true);
  Observer::Instance().Notify(ObserverName::SELLECT_SKILL_COMPLETE);
}
