#pragma once

// The developer cheat menu: one window (14) showing a stack of pages, each a
// list of entries (a fixed or computed name and a click action); a path
// header names the pages from the root, a back button returns to the page
// below, a one-line input takes typed commands. Three root menus (lobby,
// battle, authorization) keep their own navigation while the window object
// lives. The menu exists only in developer builds (CheatsGate).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/battle/DebugModule.h"
#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/ArvButton.h"
#include "client/ui/framework/ArvScroll.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/MicroPool.h"
#include "client/ui/framework/ValueWidgets.h"

namespace Client::Battle::View {
class HUDModule;
}
namespace Client::UI {
class UILoopWindows;
}

namespace Devtools::Cheats {

using Client::UI::ArvBaseWindow;
using Client::UI::UIElement;
using Client::UI::ArvButton;

// Whether this build may show cheats: the built-in configuration's
// developersBuild alone, never a value the external or account-server
// configuration added.
class CheatsGate {
 public:
  static bool DevelopersBuild();
};

class CheatElement {
 public:
  CheatElement(std::string name, std::function<void()> onClick);
  CheatElement(std::function<std::string()> dynamicName, std::function<void()> onClick);
  std::string Name() const;
  void OnClick() const;

 private:
  std::optional<std::string> _name;
  std::function<void()> _onClick;
  std::function<std::string()> _dynamicName;
};

using CheatList = std::shared_ptr<std::vector<CheatElement>>;

class LobbyCheatsWindow;

class LobbyCheatsElement final : public Client::UI::ArvAbstractScrollItem {
 public:
  LobbyCheatsElement(UIElement& content, const std::string& name);
  UIElement* label = nullptr;
  void Init(LobbyCheatsWindow* window, int32_t itemIndexid);
  void OnRelease() override;
  void OnItemClick(Client::UI::PointerEventData& e) override;

 private:
  LobbyCheatsWindow* _window = nullptr;
  int32_t _itemIndexid = 0;
};

class LobbyCheatsWindow final : public ArvBaseWindow,
                                public Client::UI::ArvWindowManager::IEventReciever,
                                public Client::Battle::View::IDebugStatsWindow,
                                public Client::UI::IArvScrollDataSource<LobbyCheatsElement> {
 public:
  enum class CheatsVariant : int32_t { Lobby = 0, Battle = 1, Auth = 2 };
  using ReloginCallback = std::function<void(int64_t playerId, const std::string& text)>;

  struct CheatsState {
    CheatsVariant variant = CheatsVariant::Lobby;
    int32_t currentCheatElementsCount = 0;
    CheatList currentCheatElements;
    std::shared_ptr<std::vector<std::string>> pathElements;
    std::shared_ptr<std::vector<CheatList>> cheatsStack;
  };

  LobbyCheatsWindow();
  ~LobbyCheatsWindow() override;

  // The three entry points; null (and nothing opened) outside developer
  // builds or without a window manager.
  static LobbyCheatsWindow* ShowLobbyCheats();
  static LobbyCheatsWindow* ShowBattleCheats(Client::Battle::View::HUDModule* hudModule);
  static LobbyCheatsWindow* ShowAuthCheats(ReloginCallback reloginCallback, ReloginCallback createBySaveCallback);
  static bool& IsFirstAuth();

  ArvButton* toggleButton = nullptr;
  UIElement* wrapper = nullptr;
  Client::UI::ArvButton* backButton = nullptr;
  UIElement* path = nullptr;
  UIElement* inputContainer = nullptr;
  Client::UI::ArvButton* onSubmit = nullptr;
  Client::UI::ArvButton* onCloseInputField = nullptr;
  Client::UI::ArvInputFieldWidget* inputField = nullptr;
  Client::UI::ArvVerticalScroll* scroll = nullptr;
  UIElement* statsPanel = nullptr;
  // The stats panel's canvas group (its opacity while the battle's debug
  // output shows it).
  Client::UI::CanvasGroup* statsCanvasGroup = nullptr;
  std::vector<UIElement*> heroStatsLabels;
  std::vector<UIElement*> targetStatsLabels;

  void Awake() override;
  void OnShow() override;
  void Hide(bool close, bool force) override;
  int32_t priority() const override { return 999999; }
  void OnWindowAdd() override;
  void OnWindowRemove() override {}
  int32_t GetCount() override { return _currentCheatElementsCount; }
  LobbyCheatsElement* Retain() override { return _pool.Retain(); }
  void Release(LobbyCheatsElement* item) override { _pool.Release(item); }
  void Refresh(LobbyCheatsElement& item, int32_t index) override;

  void PushNewCheats(CheatList newCheatsList, const std::string& pathName);
  void PopOldCheats();
  void Refresh();
  void ShowInputField(std::function<void(const std::string&)> callback, const std::string& baseInput,
                      std::function<void()> onClose);
  void HideInputField();
  void SetBodyVisible(bool visible);
  bool BodyVisible() const;
  bool InputVisible() const;
  Client::Battle::View::HUDModule* HUDModule() const { return _hudModule; }
  // The battle view's debug output: the stats panel shown at an opacity,
  // hidden, and its labels set by path ("Data/hp", "TargetData/power").
  void ShowStatsPanel(float alpha) override;
  void HideStatsPanel() override;
  void SetStat(const std::string& statPath, const std::string& text) override;
  bool StatsPanelVisible() const;
  void OnScrollItemClick(int32_t itemIndex);

  // What the shown page holds (names as drawn now) and the path header.
  std::vector<std::string> EntryNames() const;
  std::string PathText() const;
  const ReloginCallback& reloginCallback() const { return mRelogin; }
  const ReloginCallback& createBySaveCallback() const { return mCreateBySave; }
  CheatsVariant Variant() const { return _variant; }

 private:
  static std::map<int32_t, CheatsState>& SavedStates();
  static LobbyCheatsWindow* Show(CheatsVariant variant);
  void PushState(const CheatsState& state);
  void RefillList();
  void RewritePath();
  void Submit();
  void CloseInput();

  std::function<void(const std::string&)> _onInputSubmit;
  std::function<void()> _onClose;
  std::map<std::string, UIElement*> _statsLabelsDictionary;
  Client::UI::MicroPool<LobbyCheatsElement> _pool;
  Client::UI::ArvScrollDataProvider<LobbyCheatsElement> _scrollDataProvider;
  int32_t mMade = 0;
  CheatsVariant _variant = CheatsVariant::Lobby;
  int32_t _currentCheatElementsCount = 0;
  CheatList _currentCheatElements;
  std::shared_ptr<std::vector<std::string>> _pathElements;
  std::shared_ptr<std::vector<CheatList>> _cheatsStack;
  std::string _pathStringBuilder;
  Client::Battle::View::HUDModule* _hudModule = nullptr;
  ReloginCallback mRelogin;
  ReloginCallback mCreateBySave;
};

// The root entries of the three menus, in their places: a page provider
// registers under its row's name; rows without one are left out.
class CheatRoots {
 public:
  using Provider = std::function<CheatElement(LobbyCheatsWindow&)>;
  static void Register(const std::string& row, Provider provider);
  // A row that a page of a higher folder (the battle tools) puts into one of
  // these pages' lists: `AddEntry` appends it when registered.
  static void RegisterEntry(const std::string& entry, Provider provider);
  static void AddEntry(const std::string& entry, LobbyCheatsWindow& window, std::vector<CheatElement>& list);
  // Run each time the battle menu opens.
  static void OnBattleCheatsShown(std::function<void(LobbyCheatsWindow&)> hook);
  static void BattleCheatsShown(LobbyCheatsWindow& window);
  static std::vector<std::string> Rows(LobbyCheatsWindow::CheatsVariant variant);
  static CheatList Build(LobbyCheatsWindow& window, LobbyCheatsWindow::CheatsVariant variant);
};

class CheatWindows {
 public:
  static constexpr const char* FOLDER = "CheatWindows";
  // The templates, the pages of devtools/cheats under their rows, and the
  // catalogue entries the settings lack.
  static void RegisterTemplates();
  static void AddTo(Client::UI::ArvWindowSettings& settings);
  // The loop's lobby entry point opens the lobby menu.
  static void InstallHooks(Client::UI::UILoopWindows& loopWindows);
};

}  // namespace Devtools::Cheats
