#pragma once

// A player on the test campaign against the meta-server double: the meta
// rig, the campaign installed, the window rig, the PvE starts recorded and,
// where a case runs one, the configurable tutorial over one step's asset.
// Taken down in the order their hooks need: the tutorial, the windows, the
// start hooks, the campaign, then the protocol.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/app/network/MetaProtocol.h"
#include "client/ui/tests/CampaignContent.h"
#include "client/ui/tutorial/ConfigurableTutorial.h"
#include "meta/database/ItemsDescriptions.h"
#include "testing/app/MetaRig.h"
#include "testing/app/MetaServerDouble.h"
#include "testing/ui/UiRig.h"

namespace Testing::UiBase {

class CampaignSquadRig {
 public:
  CampaignSquadRig() = default;
  ~CampaignSquadRig() { Close(); }
  CampaignSquadRig(const CampaignSquadRig&) = delete;
  CampaignSquadRig& operator=(const CampaignSquadRig&) = delete;

  // `content` in use and, when online, the double started and connected.
  bool Connect(std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> content, bool online = true) {
    if (!meta.UseDatabase(std::move(content))) return false;
    return !online || (server.Start() && meta.ConnectTo(server));
  }
  // The campaign and the start recorder on the data root, then the windows.
  void Open(Testing::Ui::UiRig::Options options = Testing::Ui::UiRig::Options()) {
    campaign = std::make_unique<Campaign>(meta.Data());
    started.Record(meta.Data());
    ui = std::make_unique<Testing::Ui::UiRig>(std::move(options));
  }
  // The tutorial with an empty configuration bundle and `step` as every
  // other asset it asks for.
  void StartTutorial(std::string step) {
    mTutorial = true;
    Client::UI::ConfigurableTutorial::SetAssetSource(
        [step = std::move(step)](const std::string& name) -> std::optional<std::string> {
          if (name == Client::UI::ConfigurableTutorial::TUTORIAL_CONFIG_BUNDLE) return std::string(R"(<folder name="c"/>)");
          return step;
        });
    Client::UI::ConfigurableTutorial::TryCreate();
  }
  // Once; the destructor calls it too.
  void Close() {
    if (mTutorial) {
      Client::UI::ConfigurableTutorial::TryToDestroyTutorial();
      Client::UI::ConfigurableTutorial::SetAssetSource({});
      mTutorial = false;
    }
    ui.reset();
    meta.Data().TryStartMissionPvE = nullptr;
    meta.Data().ClearLobbyStartActions();
    campaign.reset();
    Client::Network::MetaProtocol::Shutdown();
  }

  Testing::App::MetaRig meta;
  Testing::App::MetaServerDouble server;
  std::unique_ptr<Campaign> campaign;
  std::unique_ptr<Testing::Ui::UiRig> ui;
  StartedMission started;

 private:
  bool mTutorial = false;
};

}  // namespace Testing::UiBase
