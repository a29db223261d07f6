/*
 * Shows a stack of cheat pages in a scrolling window and keeps its navigation per variant while
 * the window is closed. Show checks the build gate, opens the window, then either restores the
 * saved state or has CheatRoots build a root page from registered providers. A click runs from the
 * pooled cell through OnScrollItemClick to the entry, which may push another page; Back pops one.
 * The path and stack are shared with the saved state by pointer, while the current page is written
 * back in Hide. Entries hold a reference to their window, so saved states must not outlive it.
 */
#include "devtools/cheats/LobbyCheatsWindow.h"

#include <utility>

#include "client/app/director/Director.h"
#include "client/ui/framework/HelperExtension.h"
#include "client/ui/framework/UIColors.h"
#include "client/ui/framework/UILoopWindows.h"
#include "client/ui/framework/UITemplates.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowList.h"
#include "devtools/cheats/CheatPages.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Devtools::Cheats {

using namespace Client::UI;

// ---- gate

bool CheatsGate::DevelopersBuild() {
  // A missing built-in config or one that does not parse answers false, so the cheats stay closed
  // on failure. The text is parsed on each call into a local record, which leaves any
  // configuration in use untouched.
  const std::optional<std::string> builtIn = Client::YALGameConfig::jsonAsset();
  if (!builtIn) return false;
  Client::YALGameConfig record;
  std::string error;
  if (!Client::YALGameConfig::Apply(record, *builtIn, error)) return false;
  return record.developersBuild;
}

// ---- CheatElement

CheatElement::CheatElement(std::string name, std::function<void()> onClick)
    : _name(std::move(name)), _onClick(std::move(onClick)) {}

CheatElement::CheatElement(std::function<std::string()> dynamicName, std::function<void()> onClick)
    : _onClick(std::move(onClick)), _dynamicName(std::move(dynamicName)) {
  // Such an element has no fixed name either, so Name falls back to its placeholder text. The
  // click handler still works.
  if (!_dynamicName) Shared::Log::e("CheatElement: no name function");
}

std::string CheatElement::Name() const {
  // The name function takes precedence and is called on every read, so its text can change between
  // two redraws of the same row.
  if (_dynamicName) return _dynamicName();
  if (_name) return *_name;
  return "<null>";
}

void CheatElement::OnClick() const {
  if (_onClick) _onClick();
}

// ---- list item

LobbyCheatsElement::LobbyCheatsElement(UIElement& content, const std::string& name)
    : ArvAbstractScrollItem(content, name, Vec2{760.0f, 70.0f}) {
  UIElement& cell = RectTransform();
  cell.hasImage = true;
  cell.color = UIColors::darkBlue;
  cell.raycastTarget = true;
  label = &UITemplates::Label(cell, "label", Vec2{0.5f, 0.5f}, Vec2{740.0f, 60.0f}, 28);
}

// Cells are pooled, so one cell stands for different entries over time. Window and index are bound
// again whenever the cell is refreshed.
void LobbyCheatsElement::Init(LobbyCheatsWindow* window, int32_t itemIndexid) {
  _window = window;
  _itemIndexid = itemIndexid;
}

void LobbyCheatsElement::OnRelease() {
  ArvAbstractScrollItem::OnRelease();
  // A released cell points to no window, which makes OnItemClick ignore it until Init binds it
  // again.
  _window = nullptr;
}

void LobbyCheatsElement::OnItemClick(PointerEventData& e) {
  if (_window == nullptr) return;
  // Both values are taken before the base handler runs, so the last call does not depend on the
  // cell keeping its binding; OnRelease would clear _window.
  LobbyCheatsWindow* window = _window;
  const int32_t index = _itemIndexid;
  ArvAbstractScrollItem::OnItemClick(e);
  window->OnScrollItemClick(index);
}

// ---- window

std::map<int32_t, LobbyCheatsWindow::CheatsState>& LobbyCheatsWindow::SavedStates() {
  // Keyed by the variant's number. Being static, the map survives the closing of the window, which
  // is what lets Show return to the page last used.
  static std::map<int32_t, CheatsState> states;
  return states;
}

bool& LobbyCheatsWindow::IsFirstAuth() {
  static bool first = false;
  return first;
}

// Builds the whole widget tree in code. The pool's factory reads scroll, which is assigned further
// down, so no cell may be requested before that. mMade numbers the cells, giving each a different
// name.
LobbyCheatsWindow::LobbyCheatsWindow()
    : ArvBaseWindow("LobbyCheatsWindow"),
      _pool([this] { return std::make_unique<LobbyCheatsElement>(scroll->content(), "entry" + std::to_string(mMade++)); }),
      _scrollDataProvider(this),
      _pathElements(std::make_shared<std::vector<std::string>>()),
      _cheatsStack(std::make_shared<std::vector<CheatList>>()) {
  root().SetStretch();
  toggleButton = &UITemplates::Button(*this, root(), "toggle", Vec2{0.04f, 0.5f}, UIColors::gray);
  toggleButton->element().sizeDelta = Vec2{60.0f, 60.0f};
  UIElement& body = root().AddChild("body");
  body.SetFixed(Vec2{0.25f, 0.5f}, Vec2{800.0f, 1000.0f});
  body.hasImage = true;
  body.color = UIColors::darkA;
  wrapper = &body;
  path = &UITemplates::Label(body, "path", Vec2{0.5f, 0.06f}, Vec2{760.0f, 100.0f}, 24);
  path->align = Platform::Render::TextAlign::Left;
  backButton = &UITemplates::Button(*this, body, "back", Vec2{0.2f, 0.15f}, UIColors::gray);
  UIElement& list = body.AddChild("list");
  list.SetFixed(Vec2{0.5f, 0.6f}, Vec2{780.0f, 780.0f});
  list.hasImage = true;
  list.color = UIColors::darkB;
  list.raycastTarget = true;
  scroll = &AddWidget<ArvVerticalScroll>(list);
  scroll->dataProvider = &_scrollDataProvider;
  // The input panel is a child of the root and not of the body, so collapsing the body does not
  // hide it.
  UIElement& input = root().AddChild("input");
  input.SetFixed(Vec2{0.5f, 0.5f}, Vec2{900.0f, 300.0f});
  input.hasImage = true;
  input.color = UIColors::darkB;
  input.raycastTarget = true;
  inputContainer = &input;
  UIElement& field = UITemplates::Image(input, "field", Vec2{0.5f, 0.35f}, Vec2{860.0f, 90.0f}, UIColors::darkA);
  UIElement& text = UITemplates::Label(field, "text", Vec2{0.5f, 0.5f}, Vec2{840.0f, 80.0f}, 30);
  inputField = &AddWidget<ArvInputFieldWidget>(field, &text);
  onSubmit = &UITemplates::Button(*this, input, "submit", Vec2{0.3f, 0.8f}, UIColors::buttonGreen);
  onCloseInputField = &UITemplates::Button(*this, input, "close", Vec2{0.7f, 0.8f}, UIColors::gray);
  UIElement& stats = root().AddChild("stats");
  stats.SetFixed(Vec2{0.85f, 0.3f}, Vec2{500.0f, 400.0f});
  statsPanel = &stats;
  statsCanvasGroup = &stats.AddCanvasGroup();
  // The hero's and the target's labels carry the same names in two
  // columns: the debug output addresses them as "Data/<name>" and
  // "TargetData/<name>".
  UIElement& heroColumn = stats.AddChild("hero");
  heroColumn.SetFixed(Vec2{0.25f, 0.5f}, Vec2{240.0f, 400.0f});
  UIElement& targetColumn = stats.AddChild("target");
  targetColumn.SetFixed(Vec2{0.75f, 0.5f}, Vec2{240.0f, 400.0f});
  // The rows of both columns sit at 0.2, 0.45 and 0.7 of the column height. A fourth name would
  // land at 0.95, close to the edge.
  float row = 0.2f;
  for (const char* n : {"hp", "power", "speed"}) {
    heroStatsLabels.push_back(&UITemplates::Label(heroColumn, n, Vec2{0.5f, row}, Vec2{220.0f, 40.0f}, 22));
    targetStatsLabels.push_back(&UITemplates::Label(targetColumn, n, Vec2{0.5f, row}, Vec2{220.0f, 40.0f}, 22));
    row += 0.25f;
  }
}

LobbyCheatsWindow::~LobbyCheatsWindow() {
  // Hide unregisters as well; this covers a window that is destroyed without having been hidden.
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  // Sends a page scheduled for later go with the window.
  if (Client::Core::Director::Exists()) {
    Client::Core::Director::Instance().GlobalScheduler().UnscheduleAllByTarget(this);
    Client::Core::Director::Instance().StateScheduler().UnscheduleAllByTarget(this);
  }
}

// Wires the buttons and discards all saved states. Their entries captured the previous window by
// reference, so reusing them here would call into a window that is not this one. Show then finds
// no state and builds a new root page.
void LobbyCheatsWindow::Awake() {
  // Remembered navigation belongs to the window object it was built for.
  SavedStates().clear();
  ArvBaseWindow::Awake();
  onSubmit->onClick = [this] { Submit(); };
  onCloseInputField->onClick = [this] { CloseInput(); };
  toggleButton->onClick = [this] { SetBodyVisible(!BodyVisible()); };
  backButton->onClick = [this] {
    PopOldCheats();
    // PopOldCheats leaves the button alone, so it is hidden here once the root page is reached.
    if (_cheatsStack->empty()) backButton->SetVisible(false);
  };
}

void LobbyCheatsWindow::OnShow() {
  ArvBaseWindow::OnShow();
  if (windowManager != nullptr) windowManager->RegisterReciever(this);
  // The window starts collapsed, with just the toggle button in view. ShowAuthCheats expands the
  // body itself after opening.
  SetBodyVisible(false);
  statsPanel->activeSelf = false;
  HideInputField();
}

// Stores the navigation state first and calls the base last, so no member is touched after the
// base has run. The HUD module pointer is dropped because it was handed in for this showing of the
// window.
void LobbyCheatsWindow::Hide(bool close, bool force) {
  if (windowManager != nullptr) windowManager->UnregisterReciever(this);
  _hudModule = nullptr;
  auto it = SavedStates().find(static_cast<int32_t>(_variant));
  // The count and the current page have to be written back, since pushing and popping replace them
  // in the window alone. Path and stack are normally the very objects the state already holds.
  if (it != SavedStates().end()) {
    it->second.currentCheatElementsCount = _currentCheatElementsCount;
    it->second.currentCheatElements = _currentCheatElements;
    it->second.pathElements = _pathElements;
    it->second.cheatsStack = _cheatsStack;
  } else {
    CheatsState s;
    s.variant = _variant;
    s.currentCheatElementsCount = _currentCheatElementsCount;
    s.currentCheatElements = _currentCheatElements;
    s.pathElements = _pathElements;
    s.cheatsStack = _cheatsStack;
    SavedStates()[static_cast<int32_t>(_variant)] = std::move(s);
  }
  ArvBaseWindow::Hide(close, force);
}

void LobbyCheatsWindow::OnWindowAdd() {
  if (windowManager != nullptr) windowManager->SwapIndex(windowManager->GetWindowIndex(this), windowManager->TotalWindows());
}

LobbyCheatsWindow* LobbyCheatsWindow::Show(CheatsVariant variant) {
  // Checked before anything is opened, so in a build without cheats no window appears and callers
  // get null.
  if (!CheatsGate::DevelopersBuild()) return nullptr;
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  auto* w = m->OpenExclusive<LobbyCheatsWindow>(WindowList::LobbyCheatsWindow);
  if (w == nullptr) return nullptr;
  w->_variant = variant;
  // A saved state is used as it is: its pages are not built again, and fixed row names keep the
  // text they had when made.
  auto it = SavedStates().find(static_cast<int32_t>(variant));
  if (it == SavedStates().end()) {
    CheatsState s;
    s.variant = variant;
    // Needs the opened window, because the providers receive it and their entries may keep a
    // reference to it.
    s.currentCheatElements = CheatRoots::Build(*w, variant);
    s.currentCheatElementsCount = static_cast<int32_t>(s.currentCheatElements->size());
    static const char* const NAMES[3] = {"Lobby", "Battle", "Auth"};
    // Indexed by the variant's number, so the names must follow the order of the enum, and a
    // further variant needs a further name. The path starts with this single element.
    s.pathElements = std::make_shared<std::vector<std::string>>(1, NAMES[static_cast<int32_t>(variant)]);
    s.cheatsStack = std::make_shared<std::vector<CheatList>>();
    it = SavedStates().emplace(static_cast<int32_t>(variant), std::move(s)).first;
  }
  w->PushState(it->second);
  return w;
}

LobbyCheatsWindow* LobbyCheatsWindow::ShowLobbyCheats() { return Show(CheatsVariant::Lobby); }

LobbyCheatsWindow* LobbyCheatsWindow::ShowBattleCheats(Client::Battle::View::HUDModule* hudModule) {
  LobbyCheatsWindow* w = Show(CheatsVariant::Battle);
  if (w != nullptr) {
    // Set after Show and before the hook, so that code run by the hook finds the module in place.
    w->_hudModule = hudModule;
    CheatRoots::BattleCheatsShown(*w);
  }
  return w;
}

LobbyCheatsWindow* LobbyCheatsWindow::ShowAuthCheats(ReloginCallback reloginCallback,
                                                     ReloginCallback createBySaveCallback) {
  // Repeats the check made in Show because this method opens the window itself, ahead of calling
  // Show.
  if (!CheatsGate::DevelopersBuild()) return nullptr;
  ArvWindowManager* m = ArvWindowManager::Instance();
  auto* open = m != nullptr ? m->OpenExclusive<LobbyCheatsWindow>(WindowList::LobbyCheatsWindow) : nullptr;
  if (open == nullptr) return nullptr;
  // The root list's "Login params" entry reads them when it is built.
  open->mRelogin = std::move(reloginCallback);
  open->mCreateBySave = std::move(createBySaveCallback);
  LobbyCheatsWindow* w = Show(CheatsVariant::Auth);
  if (w != nullptr) w->SetBodyVisible(true);
  return w;
}

// Takes over the state's pointers without copying what they point to: a later push or pop changes
// the saved path and stack directly. The fields are all replaced before the list is refilled, so
// cells are drawn from the new page.
void LobbyCheatsWindow::PushState(const CheatsState& state) {
  _variant = state.variant;
  _currentCheatElementsCount = state.currentCheatElementsCount;
  _currentCheatElements = state.currentCheatElements;
  _pathElements = state.pathElements;
  _cheatsStack = state.cheatsStack;
  backButton->SetVisible(!_cheatsStack->empty());
  RefillList();
  RewritePath();
}

void LobbyCheatsWindow::RefillList() {
  if (scroll != nullptr) scroll->RefillCells(0, false);
}

// For Lobby and then Inventory the text is "> Lobby", "> Inventory" and a lone ">" like a prompt,
// on three lines. An empty path leaves just the prompt.
void LobbyCheatsWindow::RewritePath() {
  _pathStringBuilder.clear();
  for (const std::string& e : *_pathElements) {
    _pathStringBuilder += "> ";
    _pathStringBuilder += e;
    _pathStringBuilder += '\n';
  }
  _pathStringBuilder += ">";
  HelperExtension::SetText(path, _pathStringBuilder);
}

void LobbyCheatsWindow::PushNewCheats(CheatList newCheatsList, const std::string& pathName) {
  // A null or empty page is not stacked, so Back never returns to a page without rows.
  if (_currentCheatElements != nullptr && !_currentCheatElements->empty()) {
    _cheatsStack->push_back(_currentCheatElements);
    backButton->SetVisible(true);
  }
  _currentCheatElements = std::move(newCheatsList);
  // A null list is accepted and counts as zero rows. The count has to be updated before the
  // refill, along with the page itself.
  _currentCheatElementsCount = _currentCheatElements != nullptr ? static_cast<int32_t>(_currentCheatElements->size()) : 0;
  RefillList();
  _pathElements->push_back(pathName);
  RewritePath();
}

// Goes back one page. At the root the stack is empty and nothing changes, so the root name stays
// in the path. The back button is left to the caller: RefreshMenu pushes again right after and
// needs it visible.
void LobbyCheatsWindow::PopOldCheats() {
  if (_cheatsStack->empty()) return;
  _currentCheatElements = _cheatsStack->back();
  _cheatsStack->pop_back();
  _currentCheatElementsCount = _currentCheatElements != nullptr ? static_cast<int32_t>(_currentCheatElements->size()) : 0;
  RefillList();
  if (!_pathElements->empty()) _pathElements->pop_back();
  RewritePath();
}

// For a page whose rows or names changed in place: the count is taken again and the list redrawn
// from the first row now shown. RefillList, in contrast, jumps back to the top, as suits a new
// page.
void LobbyCheatsWindow::Refresh() {
  _currentCheatElementsCount = _currentCheatElements != nullptr ? static_cast<int32_t>(_currentCheatElements->size()) : 0;
  if (scroll != nullptr) scroll->RefillCells(_scrollDataProvider.itemStartIndex, false);
}

void LobbyCheatsWindow::Refresh(LobbyCheatsElement& item, int32_t index) {
  item.Init(this, index);
  // An index outside the page gives a blank cell. It is still bound to the window, but a click on
  // it is turned away by the range check in OnScrollItemClick.
  const bool valid = _currentCheatElements != nullptr && index >= 0 &&
                     static_cast<size_t>(index) < _currentCheatElements->size();
  HelperExtension::SetText(item.label, valid ? (*_currentCheatElements)[static_cast<size_t>(index)].Name() : "");
}

void LobbyCheatsWindow::OnScrollItemClick(int32_t itemIndex) {
  // Checked again at click time, because the page may have changed since the cell was bound to
  // this index.
  if (_currentCheatElements == nullptr || itemIndex < 0 ||
      static_cast<size_t>(itemIndex) >= _currentCheatElements->size()) {
    return;
  }
  // The entry may replace the page it belongs to: keep both while it runs.
  CheatList page = _currentCheatElements;
  const CheatElement entry = (*page)[static_cast<size_t>(itemIndex)];
  entry.OnClick();
}

// Opening the panel while it is already open replaces both callbacks, and the earlier ones are
// dropped without being called.
void LobbyCheatsWindow::ShowInputField(std::function<void(const std::string&)> callback, const std::string& baseInput,
                                       std::function<void()> onClose) {
  _onInputSubmit = std::move(callback);
  _onClose = std::move(onClose);
  inputField->SetValue(baseInput);
  inputContainer->activeSelf = true;
  // Typing goes to the command at once.
  inputField->ActivateInputField();
}

// Calls neither callback. Clearing them also frees whatever they captured.
void LobbyCheatsWindow::HideInputField() {
  _onInputSubmit = nullptr;
  _onClose = nullptr;
  inputContainer->activeSelf = false;
}

bool LobbyCheatsWindow::InputVisible() const { return inputContainer->activeSelf; }

void LobbyCheatsWindow::Submit() {
  // Moved into a local so that the function object stays alive while it runs, even if the member
  // is assigned meanwhile. The text is read before the call, so changes the callback makes to the
  // field do not affect it. onClose is not called on this path.
  auto callback = std::move(_onInputSubmit);
  const std::string text = inputField->Value();
  if (callback) callback(text);
  HideInputField();
}

void LobbyCheatsWindow::CloseInput() {
  // The counterpart of Submit: onClose runs and the typed text is discarded.
  auto callback = std::move(_onClose);
  if (callback) callback();
  HideInputField();
}

void LobbyCheatsWindow::SetBodyVisible(bool visible) { wrapper->activeSelf = visible; }
bool LobbyCheatsWindow::BodyVisible() const { return wrapper->activeSelf; }

void LobbyCheatsWindow::ShowStatsPanel(float alpha) {
  statsPanel->activeSelf = true;
  // Alpha on the canvas group applies to the whole panel, so the labels need no change of their
  // own.
  statsCanvasGroup->alpha = alpha;
}

void LobbyCheatsWindow::HideStatsPanel() { statsPanel->activeSelf = false; }

bool LobbyCheatsWindow::StatsPanelVisible() const { return statsPanel->activeSelf; }

void LobbyCheatsWindow::SetStat(const std::string& statPath, const std::string& text) {
  // The lookup table is filled on the first call, which also blanks all labels, so stats not yet
  // set show nothing.
  if (_statsLabelsDictionary.empty()) {
    for (UIElement* l : heroStatsLabels) {
      _statsLabelsDictionary["Data/" + l->name()] = l;
      HelperExtension::SetText(l, "");
    }
    for (UIElement* l : targetStatsLabels) {
      _statsLabelsDictionary["TargetData/" + l->name()] = l;
      HelperExtension::SetText(l, "");
    }
  }
  // "Data/hp" reaches the hero's label and "TargetData/hp" the target's. An unknown path is
  // ignored, so callers can send stats that have no label.
  auto it = _statsLabelsDictionary.find(statPath);
  if (it != _statsLabelsDictionary.end()) HelperExtension::SetText(it->second, text);
}

std::vector<std::string> LobbyCheatsWindow::EntryNames() const {
  std::vector<std::string> names;
  if (_currentCheatElements == nullptr) return names;
  // Limited by both the count and the real size. If a page of 3 rows grows to 5 without Refresh, 3
  // names are returned; if it shrinks, the size check keeps the index in range.
  for (int32_t i = 0; i < _currentCheatElementsCount && static_cast<size_t>(i) < _currentCheatElements->size(); ++i) {
    names.push_back((*_currentCheatElements)[static_cast<size_t>(i)].Name());
  }
  return names;
}

std::string LobbyCheatsWindow::PathText() const { return _pathStringBuilder; }

// ---- roots

namespace {

// A static inside a function is created on first use, so registration works even from another
// file's static initialisers. The same goes for the two functions below.
std::map<std::string, CheatRoots::Provider>& Providers() {
  static std::map<std::string, CheatRoots::Provider> providers;
  return providers;
}

std::map<std::string, CheatRoots::Provider>& Entries() {
  static std::map<std::string, CheatRoots::Provider> entries;
  return entries;
}

std::function<void(LobbyCheatsWindow&)>& BattleShownHook() {
  static std::function<void(LobbyCheatsWindow&)> hook;
  return hook;
}

}  // namespace

// Registering a row again replaces its provider. The name must match a string in Rows exactly, or
// Build will not find it.
void CheatRoots::Register(const std::string& row, Provider provider) { Providers()[row] = std::move(provider); }

// Entries are single lines that a page adds by name through AddEntry, kept apart from the root
// rows so that equal names do not clash.
void CheatRoots::RegisterEntry(const std::string& entry, Provider provider) { Entries()[entry] = std::move(provider); }

void CheatRoots::AddEntry(const std::string& entry, LobbyCheatsWindow& window, std::vector<CheatElement>& list) {
  // An entry that was never registered, or has an empty provider, is left out silently, so a page
  // can name optional entries.
  auto it = Entries().find(entry);
  if (it != Entries().end() && it->second) list.push_back(it->second(window));
}

// There is one hook: a later call replaces the earlier one, and an empty function switches it off.
void CheatRoots::OnBattleCheatsShown(std::function<void(LobbyCheatsWindow&)> hook) { BattleShownHook() = std::move(hook); }

void CheatRoots::BattleCheatsShown(LobbyCheatsWindow& window) {
  if (BattleShownHook()) BattleShownHook()(window);
}

// This order is the order on screen. The provider map is sorted by name and cannot supply it.
std::vector<std::string> CheatRoots::Rows(LobbyCheatsWindow::CheatsVariant variant) {
  switch (variant) {
    case LobbyCheatsWindow::CheatsVariant::Lobby:
      return {"Meta cheats", "Precombat", "Battle settings", "Inventory", "Windows", "Performance monitoring",
              "Project config cheats", "Account cheats", "Lang", "Balance Room", "Transport testing suite",
              "Async Test"};
    case LobbyCheatsWindow::CheatsVariant::Battle:
      return {"Battle cheats", "Meta cheats", "Battle settings", "Inventory", "Windows", "Project config cheats",
              "Lang", "Transport testing suite"};
    case LobbyCheatsWindow::CheatsVariant::Auth:
      return {"Login params", "Project config cheats", "Lang", "Clear All", "Transport testing suite"};
  }
  // Reached for a value outside the enum, which gives an empty root page.
  return {};
}

CheatList CheatRoots::Build(LobbyCheatsWindow& window, LobbyCheatsWindow::CheatsVariant variant) {
  // Registration comes first because the lookup below skips rows without a provider; without it
  // the root page could come out empty.
  CheatPages::Register();
  auto list = std::make_shared<std::vector<CheatElement>>();
  for (const std::string& row : Rows(variant)) {
    auto it = Providers().find(row);
    if (it != Providers().end() && it->second) list->push_back(it->second(window));
  }
  return list;
}

// ---- catalogue

void CheatWindows::RegisterTemplates() {
  WindowTemplates::Register("LobbyCheatsWindow", [] { return std::unique_ptr<ArvBaseWindow>(new LobbyCheatsWindow()); });
  CheatPages::Register();
}

void CheatWindows::InstallHooks(UILoopWindows& loopWindows) {
  // The hook ignores the returned window, so a closed gate simply means that nothing opens.
  loopWindows.hooks.showLobbyCheats = [] { LobbyCheatsWindow::ShowLobbyCheats(); };
}

// Merges the window entries of the built-in catalogue into the given settings. They are loaded
// into a separate object first, so that existing entries are kept and take precedence over
// catalogue entries with the same id.
void CheatWindows::AddTo(ArvWindowSettings& settings) {
  RegisterTemplates();
  ArvWindowSettings cheats;
  const std::string_view text = WindowCatalogue::BuiltinText();
  // Passes the length explicitly, since a string_view need not end in a null character.
  WindowCatalogue::Load(text.data(), text.size(), "content/ui/ArvWindows.xml", cheats, FOLDER);
  for (ArvWindowSettings::Entry& e : cheats.data) {
    bool present = false;
    // With A and B present and B and C in the catalogue, the result is A, B, C. Added entries are
    // compared too, so an id repeated within the catalogue goes in once. The entry is moved after
    // its id has been compared.
    for (const auto& have : settings.data) present = present || have.id == e.id;
    if (!present) settings.data.push_back(std::move(e));
  }
}

}  // namespace Devtools::Cheats
