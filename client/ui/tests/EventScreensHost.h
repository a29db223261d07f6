#pragma once

// What the event and arena window tests stand on: the meta connected to the
// server double as its player, then the UI rig with the event screens
// installed; torn down in the reverse order.

#include <functional>
#include <memory>
#include <utility>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/events/ArenaWindows.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

namespace EventScreensTest {

struct EventScreensHost {
  Testing::App::MetaRig meta;
  Testing::App::MetaServerDouble server;
  std::unique_ptr<Testing::Ui::UiRig> ui;

  EventScreensHost() = default;
  EventScreensHost(const EventScreensHost&) = delete;
  EventScreensHost& operator=(const EventScreensHost&) = delete;

  ~EventScreensHost() {
    ui.reset();
    Client::UI::EventScreens::Uninstall();
    Client::Network::MetaProtocol::Shutdown();
  }

  // The rig over the screens, installed and past its first frames.
  void OpenScreens(Testing::Ui::UiRig::Options options = {}) {
    ui = std::make_unique<Testing::Ui::UiRig>(std::move(options));
    Client::UI::EventScreens::Install();
    ui->Run(0.2f);
  }

  // Pumps the meta with a frame between polls until `done`.
  bool Pump(const std::function<bool()>& done) {
    return meta.PumpUntil([&] {
      ui->Frame();
      return done();
    });
  }
};

}  // namespace EventScreensTest
