/*
 * Draws the battle's units as gizmos and carries debug blueprint messages to the cheat window's
 * stats panel. The two halves share no state. The drawing half holds plain pointers to units,
 * compared by id, which have to be removed before the units die. In the text half GUIDebug turns
 * each message into a call on the viewer's XDebug module, which writes to the window it found at
 * the last instantiate message and drops the text if there was none.
 */
#include "client/ui/battle/DebugModule.h"

#include <algorithm>

#include "battle/common/units/IUnit.h"
#include "client/ui/battle/GizmoUtils.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Platform::Engine::Vector3;
using Shared::Battle::IUnit;

// --- DebugWorldViewer ---

void DebugWorldViewer::AddUnit(IUnit& unit) {
  const Common::EntityId id = unit.Id();
  // Compared by id, not by address: a second object with an id already held is not taken.
  for (IUnit* held : mUnits) {
    if (held->Id() == id) return;
  }
  mUnits.push_back(&unit);
}

void DebugWorldViewer::RemoveUnit(Common::EntityId id) {
  // Reads the id of each held unit, so the removed unit and the others must still exist when this
  // is called.
  std::erase_if(mUnits, [id](const IUnit* u) { return u->Id() == id; });
  if (PlayerUnit != nullptr && PlayerUnit->Id() == id) PlayerUnit = nullptr;
}

void DebugWorldViewer::OnDrawGizmos(Platform::Scene::SceneGizmos& gizmos) const {
  for (const IUnit* unit : mUnits) {
    if (!unit->IsAlive()) continue;
    const bool player = PlayerUnit != nullptr && unit->Id() == PlayerUnit->Id();
    // Without a player unit both tests are false and every living unit is drawn in the enemy
    // colour.
    const bool ally = PlayerUnit != nullptr && unit->Role().IsSameTeam(PlayerUnit->Role());
    gizmos.color = player ? PLAYER : ally ? ALLY : ENEMY;
    const Geom2d::Vector p = unit->Position();
    const float body = unit->Shape().CircumcircleRadius();
    // A shape without extent still gets a visible sphere. The arrow starts at the centre and
    // reaches two radii along the direction: at (3, 4) with radius 0.5 and direction (1, 0) it
    // ends at (4, 4).
    const float radius = body > 0.0f ? body : 0.5f;
    const Vector3 at(p.x, p.y, 0.0f);
    gizmos.DrawSphere(at, radius);
    const Geom2d::Vector d = unit->Direction().Direction();
    GizmoUtils::DrawGizmoArrow(gizmos, at, Vector3(p.x + d.x * radius * 2.0f, p.y + d.y * radius * 2.0f, 0.0f),
                               gizmos.color, ARROW_ANGLE, ARROW_SIZE);
  }
}

// --- DebugModule ---

namespace {
// The first object of that name anywhere below `root`, depth first.
Platform::Scene::SceneNode* FindInScene(Platform::Scene::SceneNode& root, std::string_view name) {
  // `root` itself is not tested. A child's whole subtree is searched before its next sibling, so a
  // deep match under the first child wins over a direct second child.
  for (const auto& child : root.children()) {
    if (child->Name() == name) return child.get();
    if (Platform::Scene::SceneNode* below = FindInScene(*child, name)) return below;
  }
  return nullptr;
}
}  // namespace

DebugModule::DebugModule(Platform::Scene::SceneNode& scene) {
  debugRoot = FindInScene(scene, "Debug");
  if (debugRoot == nullptr) debugRoot = &scene.AddChild("Debug");
  // Searched in the whole scene, so an object that sits elsewhere is moved under the debug root
  // instead of being made twice. Both pointers are set from here on; the scene owns the nodes and
  // must outlive the module's use of them.
  mGizmosObject = FindInScene(scene, "UnitsGizmos");
  if (mGizmosObject == nullptr) {
    mGizmosObject = &debugRoot->AddChild("UnitsGizmos");
  } else if (mGizmosObject->parent() != debugRoot) {
    mGizmosObject->SetParent(*debugRoot, false);
  }
}

void DebugModule::DisconnectFromBattle() {
  mViewer.PlayerUnit = nullptr;
  mViewer.RemoveAllUnits();
}

// --- XDebugModule ---

void XDebugModule::InstantiatePrefab(const std::string&, const std::string&, Geom3d::Vector3, float) {
  UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
  _lobbyCheatsWindow = m != nullptr ? m->SearchWindow<IDebugStatsWindow>(UI::WindowList::LobbyCheatsWindow) : nullptr;
  if (_lobbyCheatsWindow != nullptr) _lobbyCheatsWindow->ShowStatsPanel(STATS_ALPHA);
}

void XDebugModule::DestroyInstance(const std::string&) {
  // The id is not looked at. The window pointer stays, so later texts still reach the window until
  // Forget is called.
  if (_lobbyCheatsWindow != nullptr) _lobbyCheatsWindow->HideStatsPanel();
}

void XDebugModule::SetText(const std::string&, const std::string& path, const std::string& text) {
  if (_lobbyCheatsWindow != nullptr) _lobbyCheatsWindow->SetStat(path, text);
}

// --- GUIDebug ---

void GUIDebug::Execute(IBlueprintViewer& viewer) {
  if (Data == nullptr) return;
  IXDebugBlueprintModule& x = viewer.XDebug();
  for (const auto& message : Data->Data()) {
    // Messages run in list order; null entries and other message types are passed over.
    if (message == nullptr) continue;
    if (const auto* make = dynamic_cast<const XDebug::InstantiateTemplateMessage*>(message.get())) {
      x.InstantiatePrefab(make->GUID, make->Path, make->Position, make->Duration);
    } else if (const auto* gone = dynamic_cast<const XDebug::DestroyInstance*>(message.get())) {
      x.DestroyInstance(gone->GUID);
    } else if (const auto* text = dynamic_cast<const XDebug::SetTextMessage*>(message.get())) {
      x.SetText(text->ID, text->TextPath, text->Text);
    }
  }
}

Untrusted::GuiDebugExecutorFactory GUIDebug::Factory() {
  return [](Common::GUIDebugDataHandler* handler) -> std::unique_ptr<AbstractDebugBlueprintTypeExecutor> {
    // Without data there is no executor. Otherwise the executor keeps the bare pointer, so the
    // handler must outlive it.
    if (handler == nullptr) return nullptr;
    return std::make_unique<GUIDebug>(handler);
  };
}

}  // namespace Client::Battle::View
