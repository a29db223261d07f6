#pragma once

// What the event and arena window tests stand on: the meta connected to the
// server double as its player, then the UI rig with the event screens
// installed; torn down in the reverse order. Also what their event data
// and their first steps share.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/events/ArenaWindows.h"
#include "client/ui/events/MetaEventsWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/WindowList.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/events/GameEventDescriptions.h"
#include "meta/models/Item.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

namespace EventScreensTest {

// The wall clock in whole seconds, as the server double stamps times.
inline int32_t UnixNow() {
  return int32_t(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Every event of `c` gets a visual named "event<id>".
inline void NameEvents(Shared::CommonData::Yal::ItemsDataContainer& c) {
  for (auto& data : c.GameEventDescriptionDatas) {
    data->Visual = std::make_unique<Shared::CommonData::Yal::GameEventDescription::VisualDescription>();
    data->Visual->Name = "event" + std::to_string(data->Id);
  }
}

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

  // The events window opened on the event of `item`; null when it does
  // not open.
  Client::UI::MetaEventsWindow* OpenEvent(Shared::ArvMeta::Items::ItemID item) {
    if (!Client::UI::MetaEventsWindow::TryToOpen()) return nullptr;
    ui->Run(0.3f);
    auto* window = ui->Manager().SearchWindow<Client::UI::MetaEventsWindow>(Client::UI::WindowList::MetaEvents);
    if (window == nullptr) return nullptr;
    window->TrySelectEventByItemId(item);
    ui->Run(0.3f);
    return window;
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
