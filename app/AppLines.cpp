/*
 * Prints lines at once and reports each machine switch a single time, though the machine may
 * signal it twice. Both handlers end in Report, which keeps the last printed state as the next
 * line's left side.
 */
#include "app/AppLines.h"

#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/app/network/MetaProtocol.h"

namespace ClientApp {

using Client::CoreLoop::CoreLoopState;

void AppLines::Line(const std::string& text) const { Text(text + "\n"); }

void AppLines::Text(const std::string& text) const {
  std::fputs(text.c_str(), mOut);
  std::fflush(mOut);
}

AppStateLines::AppStateLines(Client::CoreLoop::CoreLoopStateMachine& machine, const AppLines& lines)
    : mMachine(machine), mLines(lines), mShown(machine.CurrentStateType()) {
  mWillChange = machine.StateWillChange.Add([this](CoreLoopState, CoreLoopState next) {
    Report(next);
    mAnnounced.push_back(next);
  });
  mChanged = machine.StateChanged.Add([this](CoreLoopState next) {
    // Strikes off a switch the first handler printed; an unannounced one falls through to Report.
    // The search is by value because switches nest: B and C may both be waiting when C's change
    // arrives.
    for (auto it = mAnnounced.begin(); it != mAnnounced.end(); ++it) {
      if (*it == next) {
        mAnnounced.erase(it);
        return;
      }
    }
    Report(next);
  });
}

AppStateLines::~AppStateLines() {
  mMachine.StateWillChange.Remove(mWillChange);
  mMachine.StateChanged.Remove(mChanged);
}

void AppStateLines::Report(CoreLoopState next) {
  if (mStopped) return;
  // Told once per run, ahead of the lobby's own state line.
  if (next == CoreLoopState::ArvLobby && !mMetaReported && Client::Network::MetaProtocol::IsConnected()) {
    mMetaReported = true;
    mLines.Line("meta: Active");
  }
  mLines.Line("state " + std::string(Client::CoreLoop::ToString(mShown)) + " -> " +
              std::string(Client::CoreLoop::ToString(next)));
  mShown = next;
  if (next == CoreLoopState::MetaServerConnect) {
    mLines.Line("login: player " + std::to_string(mMachine.PlayerData().PlayerID()));
  }
}

}  // namespace ClientApp
