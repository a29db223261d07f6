#pragma once

// The sample mission's battle session with the real view, headless: the
// compiled sample content, the lobby's asynchronous PvE context for its
// first mission (as the headless run plays it), the battle state machine
// and a Viewer over the view rig's scene and pools. The sample's unit
// descriptions carry their skins, which name the view's unit templates.
// Step() runs one frame: the machine, then the engine loop (the view's own
// step), so a test reads each frame's scene against the client world.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "battle/trusted/content/FolderResourcesProvider.h"
#include "client/battle/session/AsyncBattleNest.h"
#include "client/battle/session/BattleStateMachine.h"
#include "client/ui/battle/ViewTemplateCache.h"
#include "client/ui/battle/Viewer.h"
#include "core/time/DateTimeProviders.h"
#include "testing/trusted/SampleContent.h"
#include "testing/view/ViewRig.h"

namespace Testing::View {

class ViewSession {
 public:
  struct Options {
    // The viewer's HUD module over the window manager the test has made.
    bool hud = false;
  };

  ViewSession();
  explicit ViewSession(Options options);
  ~ViewSession();
  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;

  bool Loaded() const;
  // One frame of `seconds`.
  void Step(float seconds);
  bool Exited() const { return mExited; }
  Client::Battle::BattleStateMachine& Machine() { return *mMachine; }
  // The view while the machine has one.
  Client::Battle::View::Viewer* View() const { return mView; }
  // The client world's nest while it lives.
  Mixed::AsyncPveBattleNest* Nest() const;

  ViewRig rig;

 private:
  class Context;
  class Views;

  Testing::Trusted::SampleContent mContent;
  Shared::Battle::Trusted::Content::FolderResourcesProvider mProvider;
  Mixed::FolderBattleResources mResources{mProvider};
  Shared::ThreadSafeDateTime mClock;
  std::unique_ptr<Context> mContext;
  std::unique_ptr<Views> mViews;
  std::unique_ptr<Client::Battle::BattleStateMachine> mMachine;
  Client::Battle::View::Viewer* mView = nullptr;
  Options mOptions;
  bool mExited = false;
};

}  // namespace Testing::View
