#pragma once

// What the battle session needs of the layers above the client battle:
// the lobby's battle context, level loading, the routine host and the
// per-state scheduler, the alert, localization, statistics and telemetry
// sinks, the meta mission type, the performance-report hand-over and the
// battle view. The application fills them at start-up; the headless run and
// the tests fill them with their own small versions. A null service is one
// the battle goes without.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "battle/common/debug/DebugChannel.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/entities/EntityTypes.h"
#include "battle/common/messages/BattleMessages.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "client/battle/session/BattleNest.h"
#include "client/battle/session/BattleStatistic.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/session/PlayerFinishBattleInfo.h"
#include "client/battle/world/BattleEventListener.h"
#include "client/battle/world/Dashboard.h"
#include "core/Event.h"

namespace Shared::Battle::Common {
class IMapData;
class MissionInfo;
class PlayerDataSet;
class Descriptions;
class AiTemplateDescContainer;
}  // namespace Shared::Battle::Common
namespace Telemetry {
class TelemetryData;
class POHTelemetryKey;
}  // namespace Telemetry

namespace Client::Battle {

namespace Common = Shared::Battle::Common;

// The engine's asynchronous scene load.
class ILoadOperation {
 public:
  virtual ~ILoadOperation() = default;
  virtual bool IsDone() const = 0;
  // 0 to 1.
  virtual float Progress() const = 0;
};

class ILevelLoader {
 public:
  virtual ~ILevelLoader() = default;
  virtual std::unique_ptr<ILoadOperation> LoadLevelAsync(const std::string& path) = 0;
};

// Routines stepped once per frame on the main thread until they return false.
class IRoutineHost {
 public:
  using Routine = std::function<bool()>;
  virtual ~IRoutineHost() = default;
  virtual int32_t StartRoutine(Routine routine) = 0;
  virtual void StopRoutine(int32_t id) = 0;
};

// The per-state scheduler: repeating actions on battle time.
class IScheduler {
 public:
  virtual ~IScheduler() = default;
  virtual int32_t ScheduleRepeating(float intervalSeconds, std::function<void()> action) = 0;
  virtual void Remove(int32_t id) = 0;
};

class IAlert {
 public:
  virtual ~IAlert() = default;
  // `onClose` may be empty.
  virtual void Show(const std::string& title, const std::string& text, const std::string& button,
                    std::function<void()> onClose) = 0;
};

class ILocalization {
 public:
  virtual ~ILocalization() = default;
  virtual std::string Localize(std::string_view key) const = 0;
};

class ICommonStatistic {
 public:
  virtual ~ICommonStatistic() = default;
  virtual void SendTelemetry(const ::Telemetry::POHTelemetryKey& key,
                             ::Telemetry::TelemetryData& record) = 0;
};

// The developer performance report that collects the battles' telemetry.
class IPerformanceReport {
 public:
  virtual ~IPerformanceReport() = default;
  virtual void AddTelemetry(const ::Telemetry::TelemetryData& record) = 0;
};

// The meta mission kind of the missions sub-service, when there is one.
class IMissionTypeSource {
 public:
  virtual ~IMissionTypeSource() = default;
  virtual std::optional<MetaMissionType> CurrentMissionType() const = 0;
};

// The scene-object pool's template loading: queued paths load a few at a
// time while the battle loads.
class ITemplateCache {
 public:
  virtual ~ITemplateCache() = default;
  // A path queued, loading or pooled already is not queued again.
  virtual void Queue(const std::string& path) = 0;
  // Something queued or loading.
  virtual bool IsProcessing() const = 0;
  // Starts and finishes loads; the path of the last load started now, if any.
  virtual std::optional<std::string> ProcessAsyncCache() = 0;
  // Lets go of what loading left unused.
  virtual void ReleaseMemory() = 0;
};

// The configuration flags the session reads.
struct BattleSessionFlags {
  bool developersBuild = false;
  bool visualizeDebugLogic = false;
  bool writeReplays = false;
  bool writeReplaysFull = false;
  bool multiThreadAsync = false;
  bool telemetryBattleEnabled = false;
};

// The battle view as the state machine drives it: the forwarded battle and
// PvE events, its lifecycle and the figures the finish data takes from it.
class IBattleView : public IBattleEventListener, public Shared::Battle::ILogicInfoPresenter {
 public:
  using PlayerEvent = Shared::Event<>;

  // PvE script channel.
  virtual void SetPVEUserInputHandler(Mixed::IPVEUserInputHandler* handler) = 0;
  virtual void ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) = 0;
  virtual void CloseDialog() = 0;
  virtual void ChangeHudElementVisibility(int32_t element, bool value) = 0;
  virtual void HighlightHudElement(int32_t element, const std::string& actionId) = 0;
  virtual void HighlightOffHudElement(int32_t element, const std::string& actionId) = 0;
  virtual void TooltipShow(const std::string& id, const std::string& text) = 0;
  virtual void TooltipHide(const std::string& id) = 0;
  virtual void CloseBattleHelpWindow() = 0;
  virtual void UpdatePVEQuest(const Shared::Battle::Trusted::QuestInfo& info) = 0;
  virtual void SetSceneMovie(int32_t movieId, int32_t state, bool isActive) = 0;
  virtual void ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) = 0;

  // Lifecycle.
  virtual void OnBattleEnter() = 0;
  // Opens the after-battle window; leaving it calls OnContinueAfterBattleResults.
  virtual void FinishBattle(Common::PlayerResultType resultType) = 0;
  virtual void DisconnectFromBattle() = 0;
  virtual void Destroy() = 0;
  // The view's own per-frame work.
  virtual void Update(float deltaTime) = 0;

  // Whole seconds of battle game time; -1 without a world.
  virtual int32_t BattleGameTimeSeconds() const = 0;
  virtual int32_t HeroSwitchCount() const = 0;
  virtual int32_t OwnHeroOutputDamagePercent() const = 0;
  // Null without one.
  virtual Common::IDashboard* Dashboard() = 0;
  virtual IDashboardForStatistics* DashboardForStatistics() = 0;

  PlayerEvent OnPlayerSurrender;
  PlayerEvent OnPlayerSyncCoopLose;
  std::function<void()> OnContinueAfterBattleResults;
};

class IBattleViewFactory {
 public:
  virtual ~IBattleViewFactory() = default;
  virtual std::unique_ptr<IBattleView> CreateView(Common::PlayerRole clientRole, const Common::PlayerDataSet& players,
                                                  Common::BattleMode mode, const Common::MissionInfo& mission,
                                                  const Common::IMapData& mapData) = 0;
};

// The lobby's battle context as the state machine sees it.
class IBattleSessionContext {
 public:
  virtual ~IBattleSessionContext() = default;
  virtual Common::BattleMode Mode() const = 0;
  virtual std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(
      IBattleEventListener& battleEventListener, Mixed::IPVEBattleEventListener& pveListener,
      Shared::Battle::ILogicInfoPresenterProxy& lipProxy) = 0;
  // An asynchronous context's player data (its heroes' end values fill the
  // finish data); null for other contexts.
  virtual const Common::PlayerDataSet* AsyncPlayersData() const = 0;
};

// Everything above the session, filled at start-up; none of it owned.
struct BattleSessionServices {
  IBattleViewFactory* Views = nullptr;
  ILevelLoader* Levels = nullptr;
  IRoutineHost* Routines = nullptr;
  IScheduler* Scheduler = nullptr;
  IAlert* Alert = nullptr;
  ILocalization* Localization = nullptr;
  IBattleStatistic* BattleStatistic = nullptr;
  ICommonStatistic* CommonStatistic = nullptr;
  IPerformanceReport* PerformanceReport = nullptr;
  IMissionTypeSource* Missions = nullptr;
  // Without one, the battle's templates are not cached ahead.
  ITemplateCache* Templates = nullptr;
  BattleSessionFlags Flags;
};

}  // namespace Client::Battle
