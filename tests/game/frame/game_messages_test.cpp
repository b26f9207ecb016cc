// Router messages, their enumerations and the remote-configuration key names. Saved traces,
// content and the remote configuration depend on these exact values.

#include "game/frame/game_messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "game/frame/keys.h"

namespace game_messages_test {
namespace {

using GameMessages::AnalyticsServiceAction;
using GameMessages::AppOpenAdState;

// Checked at compile time, so a change of the underlying type stops the build before any value is
// compared.
static_assert(std::is_same_v<std::underlying_type_t<AnalyticsServiceAction>, int32_t>);
static_assert(std::is_same_v<std::underlying_type_t<AppOpenAdState>, int32_t>);

TEST(GameMessagesTest, Enumerators_HaveTheirFixedValues) {
  // Values are converted to int32_t in the table, which lets enumerators of two unrelated enums
  // share one loop.
  struct Case {
    const char* name;
    int32_t value;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"None", int32_t(AnalyticsServiceAction::None), 0},
      {"Initialized", int32_t(AnalyticsServiceAction::Initialized), 1},
      {"UpdateRemoteConfig", int32_t(AnalyticsServiceAction::UpdateRemoteConfig), 2},
      {"NONE", int32_t(AppOpenAdState::NONE), 0},
      {"OPENING", int32_t(AppOpenAdState::OPENING), 1},
      {"CLOSED", int32_t(AppOpenAdState::CLOSED), 2},
      {"TIME_OUT", int32_t(AppOpenAdState::TIME_OUT), 3},
  };
  // The name goes into the failure text because the numbers repeat: 0, 1 and 2 each occur once in
  // both enums.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
}

TEST(GameMessagesTest, Messages_StartWithTheirDefaults) {
  // A message raised without an argument reports a connection, so code that means "offline" has to
  // pass false.
  EXPECT_TRUE(GameMessages::InternetMessage().isConnected);
  EXPECT_EQ(GameMessages::AnalyticsServiceMessage().AnalyticsServiceMessageAction,
            AnalyticsServiceAction::None);
  // The field has the same name as its enum: after the dot it is the member, before the double
  // colon it is the type.
  EXPECT_EQ(GameMessages::AppOpenAdMessage().AppOpenAdState, AppOpenAdState::NONE);
}

TEST(GameMessagesTest, TextForm_IsTheFullTypeName) {
  EXPECT_EQ(GameMessages::InternetMessage().ToString(), "GameMessages::InternetMessage");
  // The const reference keeps the temporary alive until the end of the test, and calling through
  // the base class shows that the text comes from the object itself.
  const GameMessages::Message& asBase = GameMessages::AppOpenAdMessage();
  EXPECT_EQ(asBase.ToString(), "GameMessages::AppOpenAdMessage") << "the run-time class counts";
}

// The text is JSON without spaces. Booleans stand bare, while an enum is written as its quoted
// enumerator name, so TIME_OUT appears as "TIME_OUT" and not as 3.
TEST(GameMessagesTest, TraceFields_NameEveryField) {
  EXPECT_EQ(GameMessages::InternetMessage(false).TraceFields(), "{\"isConnected\":false}");
  EXPECT_EQ(
      GameMessages::AnalyticsServiceMessage(AnalyticsServiceAction::Initialized).TraceFields(),
      "{\"AnalyticsServiceMessageAction\":\"Initialized\"}");
  EXPECT_EQ(GameMessages::AppOpenAdMessage(AppOpenAdState::TIME_OUT).TraceFields(),
            "{\"AppOpenAdState\":\"TIME_OUT\"}");
}

// A key cannot be derived from its constant: ConfigIntersStartLevel drops the prefix and gives
// "inters_start_level", while ConfigStartSelectSkill keeps it. Each pair is therefore spelled out,
// and renaming a constant must leave its string alone.
TEST(KeysTest, RemoteKeys_HaveTheirPublishedNames) {
  struct Case {
    std::string constant;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Keys::ConfigAdCappingTime, "ad_capping_time"},
      {Keys::EnableBooster, "enable_booster"},
      {Keys::EnableSelectSkill, "enable_select_skill"},
      {Keys::IntersConfigPosition, "inters_config_position"},
      {Keys::ConfigIntersStartLevel, "inters_start_level"},
      {Keys::ConfigPopupRateUsLevel, "popup_rate_us_level"},
      {Keys::ConfigStartSelectSkill, "config_start_select_skill"},
      {Keys::ConfigAoaIdTier1And, "aoa_id_tier_1_AND"},
      {Keys::ConfigAoaIdTier2And, "aoa_id_tier_2_AND"},
      {Keys::ConfigAoaIdTier3And, "aoa_id_tier_3_AND"},
      {Keys::ConfigPositionShowInter, "position_show_inter"},
      {Keys::EventUpdateRemoteConfig, "UpdateRemoteConfigs"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.constant, c.expected);
}

}  // namespace
}  // namespace game_messages_test
