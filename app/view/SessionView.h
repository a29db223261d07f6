#pragma once

// The battle of a run seen while the client's battle session plays it: the
// session's state machine makes the battle view (the Viewer over the
// client world, on a view stage of the content's templates, with the HUD
// module and its windows unless --no-hud), and after each frame of the
// session the run draws the view's scene through the battle camera, the
// level under it and the windows over it: into PNG files every N ticks
// (--frames) or live in a window at battle speed (--window). The view only
// reads the client world, so the battle and its digest are those of the
// same session unseen, but for the player taking the hero, which goes to
// the battle as commands.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/view/ViewOptions.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/session/BattleSessionServices.h"

namespace Shared::Battle {
class IClientBattle;
}
namespace Shared::Battle::Trusted {
class PveQuestStars;
class TrustedLogic;
}  // namespace Shared::Battle::Trusted

namespace Client::Battle::View {
class BattleInputRouter;
class Viewer;
}  // namespace Client::Battle::View
namespace Platform::Render {
class DrawList;
class IRenderer;
}  // namespace Platform::Render
namespace Platform::Scene {
class SceneCamera;
struct DrawItem;
}  // namespace Platform::Scene

class BattleInput;

namespace App::View {

class BattleAudio;
class IFrameSink;

// What the view reads of the battle start; outlives the view.
struct ViewScene {
  const Shared::Battle::Common::IMapData* Map = nullptr;
  const Shared::Battle::Common::Descriptions* Descriptions = nullptr;
  std::string Title;
  // The compiled content the view's templates come from.
  std::string ContentDir;
};

// A session's view as the session's frame loop drives it.
class ISessionView {
 public:
  virtual ~ISessionView() = default;
  // The views the state machine makes; the quests' stars are counted into
  // `stars`, which outlives them.
  virtual Client::Battle::IBattleViewFactory& Views(Shared::Battle::Trusted::PveQuestStars& stars) = 0;
  // The pool warm-up while the battle loads.
  virtual Client::Battle::ITemplateCache* Templates() = 0;
  // The unit descriptions the battle is played with (the loaded ones with
  // the view's skins); null when they could not be made.
  virtual const Shared::Battle::Common::Descriptions* Descriptions() const = 0;
  // After each frame of `seconds` of the session: `ticked` when it ran a
  // logic tick, `ticks` the ticks so far, `world` the trusted world when
  // there is one (sounds) and `battle` the in-process battle it is in (the
  // player's hand-over goes to it as commands). False once the view is done
  // (the window closed, or a frame was not kept: `Failure()` says why); the
  // session then goes on unseen.
  virtual bool AfterFrame(float seconds, bool ticked, int64_t ticks, Shared::Battle::Trusted::TrustedLogic* world,
                          Shared::Battle::IClientBattle* battle) = 0;
  // The view is no longer looked at: once the battle has finished, its
  // after-battle window is left; before, nothing happens.
  virtual void Leave() = 0;
  // The run's time limit came before the battle's end: the view shows the
  // time-limit window (a defeat by time) over the battle as it stands.
  // False when it has no battle to show it over.
  virtual bool TimeLimit() = 0;
  // The state machine has left the battle (its view is gone).
  virtual void Exited() = 0;
  // Why the view stopped; empty when it did not fail.
  virtual const std::string& Failure() const = 0;
  // What the player did to the battle, for its timeline: each hero taken
  // into the player's hand (or back to its bot) at the tick it happened,
  // and at the end what the player's input sent. Once, after the battle.
  virtual std::vector<Shared::Battle::Trusted::PveTimelineEntry> TakeTimeline() { return {}; }

  // Told after each frame is kept (drawn into its file, or into the
  // window; the headless view keeps every frame), with its number from 1,
  // the viewer and the camera the frame was drawn through: what tests read
  // beside the pictures.
  using FrameWatch = std::function<void(int64_t frame, const Client::Battle::View::Viewer& viewer,
                                        const Platform::Scene::SceneCamera& camera)>;
  virtual void WatchFrames(FrameWatch watch) = 0;
  // The battle's sounds; null for a view without them.
  virtual BattleAudio* Audio() { return nullptr; }
  // The battle session's input store, which the view's controls write and
  // whose totals its timeline tells; not owned, outlives the view's use of
  // it (none: the controls write nowhere). Before the battle's view is made.
  virtual void UseInput(BattleInput* input) { (void)input; }
};

// A run into frames drawn by a renderer its caller owns (tests and
// benchmarks beside --frames).
class IFramesView : public ISessionView {
 public:
  // The frame of the battle as it stands, built again (the last kept
  // frame's, while the session has not moved on); the list lives until the
  // next frame is built.
  virtual const Platform::Render::DrawList& Redraw() = 0;
  // The scene's items of the frame as drawn (back to front), what tests
  // read beside the pictures; empty before the battle's view is made.
  virtual std::span<const Platform::Scene::DrawItem> SceneItems() = 0;
};

// The battle view inside the whole client (--app on a screen): the same
// viewer, HUD module, controls and hand-over as a session's view, but on
// the client's own loop, director, window manager and texts. The client
// steps it after each of its frames and draws the scene under its windows;
// a battle's input goes through the view's router while a battle shows.
class IEmbeddedBattleView {
 public:
  virtual ~IEmbeddedBattleView() = default;
  // What the battle session drives: the factory, the frames, the leave.
  virtual ISessionView& Session() = 0;
  // The unit descriptions of the battle about to be made (its skins name
  // the units' templates); before the factory makes its view.
  virtual void UseDescriptions(const Shared::Battle::Common::Descriptions* descriptions) = 0;
  // The viewer of the battle on the screen; null between battles.
  virtual const Client::Battle::View::Viewer* Current() const = 0;
  virtual Client::Battle::View::BattleInputRouter& Router() = 0;
  // The level and the battle's scene, in the layers under the windows.
  virtual void DrawScene(Platform::Render::DrawList& list) = 0;
  virtual void Resize(int32_t width, int32_t height) = 0;
};

// The view of one run of the client, chosen by its options.
class ViewRun {
 public:
  // Before anything of the battle is written: null, with one error line
  // printed and the exit code, when it cannot start (no display for a
  // window, no memory for the frames, no view templates).
  static std::unique_ptr<ISessionView> Start(const ViewOptions& options, const ViewScene& scene, int& exitCode);
  // Frames every options.FrameEvery ticks drawn by `renderer` (which
  // outlives the view) and handed to `sink` (null: drawn, not kept), as
  // --frames draws them; options.FramesDir is not read. Null with one
  // error line and the exit code when the content has no view templates.
  static std::unique_ptr<IFramesView> Record(const ViewOptions& options, const ViewScene& scene,
                                             Platform::Render::IRenderer& renderer, IFrameSink* sink, int& exitCode);
  // The view of a session nobody looks at (--session), which plays the
  // options' input script when they have one: null when the content has
  // no view templates (the session then goes without).
  static std::unique_ptr<ISessionView> Headless(const ViewScene& scene, const ViewOptions& options = ViewOptions());
  // The view inside the whole client, drawn by `renderer` (its art becomes
  // the renderer's textures) at the options' size, heard when they ask for
  // a window; `scene` names only the content folder. Null with the reason
  // when the content has no view templates.
  static std::unique_ptr<IEmbeddedBattleView> InApp(const ViewScene& scene, const ViewOptions& options,
                                                    Platform::Render::IRenderer& renderer, std::string& error);
};

}  // namespace App::View
