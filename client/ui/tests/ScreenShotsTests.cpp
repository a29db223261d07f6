#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "client/ui/framework/Popups.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WaitingSpinnerWindow.h"
#include "client/ui/framework/WindowList.h"
#include "testing/screens/ScreenRig.h"

using Testing::Screens::ScreenRig;
using namespace Client::UI;

namespace {
void Shot(ScreenRig& rig, const std::string& name, const std::function<void()>& open) {
  rig.Manager().CloseAll(true);
  rig.Ui().Run(0.5f);
  open();
  rig.Run(1.0f);
  ASSERT_TRUE(rig.Render());
  const std::string dir = ScreenRig::ShotsDir();
  if (!dir.empty()) {
    rig.WritePng(dir + "/" + name + "_" + std::to_string(rig.Width()) + ".png");
    std::ofstream out(dir + "/" + name + ".txt");
    for (const auto& line : rig.Ui().Snapshot()) out << line << "\n";
  }
}
}  // namespace

TEST(ScreenShots, Draft) {
  for (int32_t w : {1280, 640}) {
    ScreenRig::Options o;
    o.width = w;
    o.height = w * 9 / 16;
    ScreenRig rig(o);
    Shot(rig, "Lobby", [&] { rig.OpenLobby(); });
    Shot(rig, "LobbyClean", [&] {
      rig.OpenLobby();
      rig.Ui().Run(0.5f);
      rig.Manager().Close(WindowList::GenericOffer, true);
    });
    Shot(rig, "Alert", [&] {
      rig.Manager().OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow);
      BasePopupWindow::ShowAlert("Connection lost", "The server does not answer. Check the network and try again.", "OK");
    });
    Shot(rig, "Dialog", [&] {
      rig.Manager().OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow);
      BasePopupWindow::ShowDialog("Leave the battle?", "Your progress in this mission will be lost.", "Leave", "Stay", {}, {}, WindowList::DialogWindow);
    });
    Shot(rig, "Spinner", [&] {
      rig.Manager().OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow);
      WaitingSpinnerWindow::OpenSpinner();
    });
    Shot(rig, "Toast", [&] {
      rig.Manager().OpenExclusive<ArvBaseWindow>(WindowList::MainMenuWindow);
      InfoPanelWindow::ShowMessage("Not enough gold");
    });
    for (int32_t id : {WindowList::CharacterSelectWindow, WindowList::LoadingWindow, WindowList::InputRename, WindowList::LanguagesWindow,
                       WindowList::RateUsWindow, WindowList::AccountSelection, WindowList::Countdown}) {
      Shot(rig, std::string(WindowList::NameOf(id)), [&] { rig.Manager().Open(id); });
    }
    for (const auto& t : rig.MissingTerms()) std::cout << "missing term " << t << "\n";
  }
}
