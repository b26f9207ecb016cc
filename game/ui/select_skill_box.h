#pragma once
// The skill offer before a level. Once the camera has reached its play view the HUD opens
// SelectSkillBox (or, with the offer switched off, calls its Hide() at once, which starts
// play the same way). The box draws a few weapon skills from the catalogue without
// repeats, one per card; the player buys one with coins, takes a "Free" card for a
// rewarded video, draws a fresh set (never repeating a skill on show), watches a video
// for a coin bonus, or skips. Whatever happens, closing the box starts play: the game
// state becomes PLAYING, the joystick comes back and "SELLECT_SKILL_COMPLETE" goes out.
//
// A card costs CurrentLevel x 30 + 20 coins (50 on level 1, 320 on level 10). The cards
// pulse one after another every 2 s, in a fresh random order each round.
//
// The box needs as many catalogue skills as it has cards, and twice as many to redraw.
// With too few it does not open (play starts at once) or refuses the redraw, and says so
// in the log: a short catalogue is a content fault, not something to show a player.
//
// Topics: subscribes "SELLECT_SKILL" while it lives; publishes "SELLECT_SKILL" with the
// chosen SelectSkillSlot (the player reads its SkillType) and "SELLECT_SKILL_COMPLETE".

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timing/disposable.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tween_handle.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/data/main_skill.h"
#include "game/core/data/skill_data_object.h"
#include "game/ui/base_box.h"

// One offer card.
class SelectSkillSlot : public engine::Behaviour {
 public:
  static constexpr int32_t kPricePerLevel = 30;
  static constexpr int32_t kBasePrice = 20;
  static constexpr const char* kFreeText = "Free";

  engine::Ref<engine::Image> bg;  // the part that pulses
  engine::Ref<engine::Image> coinIcon;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> priceText;
  engine::Ref<engine::Image> icon;
  // This card is paid with a rewarded video instead of coins.
  bool wacthAds = false;
  MainSkill skillType = MainSkill::Default;
  int32_t price = 0;

  MainSkill SkillType() const { return skillType; }
  // The price of a card on `level`.
  static int32_t PriceOnLevel(int level) { return level * kPricePerLevel + kBasePrice; }

  void LoadDataSlot(const SkillDataObject& skill);
  // Shrinks the card to 0.9 in 0.3 s and springs it back in 0.75 s.
  void ScaleEffect();
  void OnClickBuy();

 private:
  engine::TweenHandle pulse_;
};

class SelectSkillBox : public BaseBox {
 public:
  static constexpr float kPulseDelay = 1;
  static constexpr float kPulsePeriod = 2;
  static constexpr const char* kSkillPlacement = "CLICK_SELECT_SKILL";
  static constexpr const char* kCoinPlacement = "CLICK_ADD_COIN";

  // The box's one object, created on first use.
  static engine::Ref<SelectSkillBox>& instance();

  std::vector<engine::Ref<engine::TweenAnimation>> anims;
  std::vector<engine::Ref<SelectSkillSlot>> selectSkillSlots;
  // The skills still free to draw, and the ones on the cards (in card order).
  std::vector<SkillDataObject> skillDatas;
  std::vector<SkillDataObject> randomSkill;
  int32_t moneyReward = 200;
  engine::Ref<engine::Button> btnAddMoney;

  // Creates the box from its template if needed and activates it.
  static SelectSkillBox* Setup();

  void Awake() override;
  void OnDestroy() override;
  // Shows the offer; with too few catalogue skills for the cards, starts play instead.
  void Show() override;
  // Hides the box and starts play.
  void Hide() override;
  // Closing through the back key or the skip button also starts play.
  void ActionDoOff() override;

  void AddMoney();
  void ChangeRandomItem();
  void OnSellectSkill(const std::any& data);

  // The whole skill catalogue (empty without a game controller or catalogue).
  static std::vector<SkillDataObject> Catalogue();
  // True when the catalogue can fill every card `rounds` times without repeats (1 for the
  // first draw, 2 for a redraw); logs what is missing otherwise.
  bool EnoughSkills(size_t rounds) const;

 private:
  void RestartAnims();
  void DrawAndLoad();
  void StartPulse();
  void StartPlay();
  void Subscribe(bool on);

  bool subscribed_ = false;
  bool playStarted_ = false;
  size_t pulseIndex_ = 0;
  engine::Disposable pulseDelay_;
  engine::Disposable pulseTimer_;
};
