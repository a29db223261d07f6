#pragma once

// What just happened to the player's heroes: a new hero (38), a new grade
// (78) and a new skin (120), each queueing the ones that arrive while one
// is on screen, and the two small popups that play once and close: a
// finished level-up (35) and a change of a hero's power (34).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/inventory/InventoryTypes.h"
#include "client/ui/framework/AnimationMachine.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ForwardingMetaWindows.h"
#include "client/ui/framework/Popups.h"
#include "client/ui/framework/UITime.h"

namespace Client::UI {

class LayoutBinder;

// A popup that plays one state of its own and closes when it ends.
class OneShotPopupWindow : public BasePopupWindow, public IUIUpdate {
 public:
  static constexpr float EFFECT_SECONDS = 1.2f;
  explicit OneShotPopupWindow(std::string rootName);
  ~OneShotPopupWindow() override;
  UIElement* panel = nullptr;
  AnimationMachine* effect = nullptr;
  void Play(int32_t tag);
  // Touches pass through: the popup only informs.
  int32_t RaycastFilter(Vec2) override { return 0; }
  void UIUpdate() override;
  void OnRelease() override;

 protected:
  LayoutBinder& Layout();

 private:
  std::unique_ptr<LayoutBinder> mLayout;
  bool mPlaying = false;
};

class PowerUpWindow final : public OneShotPopupWindow {
 public:
  PowerUpWindow();
  UIElement* currentPowerLabel = nullptr;
  UIElement* differenceLabel = nullptr;
  static void Show(float oldPower, float newPower);
};

class LevelUpWindow final : public OneShotPopupWindow {
 public:
  LevelUpWindow();
  UIElement* label = nullptr;
  static void Show();
};

// The three announcements of new things share a panel with a title, a
// name, a subtitle, stars and a continue button, and their queue: what
// arrives while one shows waits, by id, and the continue button shows the
// next one (an id whose thing left meanwhile changes nothing) until none
// is left. The queue is kept across openings.
class NewHeroAnnouncementWindow : public ArvBaseWindow {
 public:
  explicit NewHeroAnnouncementWindow(std::string rootName);
  ~NewHeroAnnouncementWindow() override;
  UIElement* titleLabel = nullptr;
  UIElement* nameLabel = nullptr;
  UIElement* subtitleLabel = nullptr;
  std::vector<UIElement*> starsImages;
  ArvButton* continueButton = nullptr;
  bool _isShowing = false;
  std::deque<int32_t> _itemsQueue;
  void Awake() override;
  void OnRelease() override;

 protected:
  // Shows the announcement now through `show`, or queues `id` behind the one on screen.
  void Announce(int32_t id, const std::function<void()>& show);
  // Shows the next queued announcement; false when the queue is empty.
  bool ShowNext();
  // A queued announcement's turn.
  virtual void Present(int32_t id) = 0;
  void ShowHero(const Shared::CommonData::Yal::HeroItemDescription& description, int32_t grade);
  LayoutBinder& Layout();

 private:
  std::unique_ptr<LayoutBinder> mLayout;
};

class NewHeroWindow final : public NewHeroAnnouncementWindow {
 public:
  NewHeroWindow();
  // The queue holds the heroes' raw item ids.
  void Init(const ArvMeta::Inventory::HeroItem& heroItem);
  void OnRetain() override;

 protected:
  void Present(int32_t id) override;

 private:
  void ShowHeroItem(const ArvMeta::Inventory::HeroItem& heroItem);
};

class NewHeroGradeWindow final : public NewHeroAnnouncementWindow {
 public:
  NewHeroGradeWindow();
  // The heroes are kept by id and looked up again when their turn comes:
  // an update replaces the inventory's objects.
  UIElement* healthLabel = nullptr;
  UIElement* damageLabel = nullptr;
  void Init(const ArvMeta::Inventory::HeroItem& heroItem);
  void OnShow() override;

 protected:
  void Present(int32_t id) override;

 private:
  void SetHeroItem(const ArvMeta::Inventory::HeroItem& heroItem);
};

class NewHeroSkinWindow final : public NewHeroAnnouncementWindow {
 public:
  NewHeroSkinWindow();
  // The queue holds skin description ids.
  void Init(int16_t heroSkinItemDescriptionId);
  void OnRetain() override;

 protected:
  void Present(int32_t id) override;

 private:
  void SetHeroSkinItemDescription(int16_t id);
};

// The hero windows in the catalogue and in the rules' window interfaces.
class HeroAnnouncements final : public WindowsOver<Client::Hooks::IHeroWindows> {
 public:
  static void RegisterTemplates();
  static void Install();
  static void Uninstall();
  static HeroAnnouncements& Instance();

  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void OpenNewHeroSkin(int16_t skinDescriptionId) override;
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem& hero) override;
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item& item) override;
  // The framework's popup.
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item& item) override { Next().ShowCompleteGradeUp(item); }

  class Screens final : public ForwardingMetaScreens {
   public:
    void ShowPowerUp(float oldPower, float newPower) override;
  };
  Screens screens;
};

}  // namespace Client::UI
