#pragma once
// Resource paths of the object templates that the screens load on first use.

// The framework's dialogs.
namespace PathPrefabs {
inline constexpr const char* SETTING_DIALOG = "UI/SettingDialog";
inline constexpr const char* RATE_GAME_DIALOG = "UI/RateGameDialog";
inline constexpr const char* CONSENT_DIALOG = "UI/ConsentDialog";
// Reserved; nothing loads these.
inline constexpr const char* CONFIRM_DIALOG = "UI/ConfirmDialog";
inline constexpr const char* WAITING_DIALOG = "UI/WaitingDialog";
}  // namespace PathPrefabs

// The game's boxes.
namespace Game::PathPrefabs {
inline constexpr const char* SETTING_BOX = "UI/SettingBox";
inline constexpr const char* SHOP_BOX = "UI/ShopBox";
inline constexpr const char* UNLOCK_SHOP_BOX = "UI/UnlockShopBox";
inline constexpr const char* SELECT_SKILL_BOX = "UI/SelectSkillBox";
}  // namespace Game::PathPrefabs
