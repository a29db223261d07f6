#pragma once

// Performance monitoring: the telemetry of the battles played (or replayed
// by the automated performance run) kept for the rest of the run and made
// into a markdown report with overall and per-battle frame-rate, memory and
// collection figures, an errors list, a team-chat message form, and the
// uploads of both files to the report channel. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "client/app/utils/DeveloperReports.h"
#include "serializer/telemetry/TelemetryBattle.h"

namespace Shared::Battle::Common {
class IMissionsData;
}
namespace Client::Battle {
class BattleReplay;
class BattleReplayManager;
class PerformanceTestRunner;
class ReplayFolder;
}  // namespace Client::Battle
namespace Devtools::Cheats {
class CheatElement;
class LobbyCheatsWindow;
using CheatList = std::shared_ptr<std::vector<CheatElement>>;
}  // namespace Devtools::Cheats

namespace Devtools::BattleTests {

class PerformanceMonitoringCheats {
 public:
  static constexpr const char* REPORT_CHANNEL = "#tolvane_reports";
  static constexpr const char* EMPTY_REPORT = "Empty report";
  static constexpr const char* ERRORS_HEADER = "PERFORMANCE REPORT ERRORS";

  // The game configuration's telemetryBattleEnabled: it also decides
  // whether the next battles record telemetry at all.
  static bool Enabled();
  static void SetEnabled(bool enabled);

  // A non-empty token installs a team-chat client with it (kept in memory
  // only); an empty one removes the client.
  static void SetTeamChatAuthorization(const std::string& token);
  static bool IsTeamChatEnabled();

  // Keeps a battle telemetry record while monitoring is on; other kinds,
  // null and records arriving while it is off are dropped.
  static void AddTelemetry(std::unique_ptr<Telemetry::TelemetryData> telemetry);
  static void AddErrorToReport(const std::string& error);
  // "Clear results": both lists emptied.
  static void Clear();
  static size_t TelemetryCount();

  // The missions the report names battles by; null: the application's.
  // Not owned, outlives its use.
  static void SetMissions(const Shared::Battle::Common::IMissionsData* missions);

  // Null without kept records.
  static std::unique_ptr<Client::Utils::UploadFile> GetPerformanceReportTeamChatFile();
  // Null without errors.
  static std::unique_ptr<Client::Utils::UploadFile> GetPerformanceReportErrorsFile(bool skipHeader);
  static std::unique_ptr<std::string> GetPerformanceReport();
  static std::unique_ptr<std::string> GetPerformanceReportErrors(bool skipHeader);
  // Null without kept records. `nowSeconds`: the first attachment's time.
  static std::unique_ptr<Client::Utils::TeamChatMessage> GetPerformanceReportTeamChatMessage(float nowSeconds);

  // The report at WARN ("Empty report" without one), then the errors with
  // their header at ERROR when there are any.
  static void LogPerformanceReportToConsole();
  // "Send to #tolvane_reports": the report file, then the errors file with
  // its header, each posted when it exists and a client is installed. The
  // posts made (none without a client).
  static int32_t SendReports();

  // The device information text PrintDeviceInfo logs at ERROR.
  static std::string DeviceInfoText();
  static void PrintDeviceInfo();

  // The replay tools the page drives, made by the application; not owned,
  // null takes them away (their rows then do nothing but say so). A
  // manager made without a battle start gets StartReplayLevel.
  static void SetReplayTools(Client::Battle::BattleReplayManager* replays,
                             Client::Battle::PerformanceTestRunner* runner);
  static Client::Battle::BattleReplayManager* Replays();
  // A playback's battle, started through the lobby: an asynchronous PvE
  // context of the record's player on its mission with copies of its
  // topology and hero set. False (with an error line) without the mission,
  // the recorded set-up, the unit descriptions or a lobby to start in.
  static bool StartReplayLevel(const Client::Battle::BattleReplay& replay);

  // The root entry "Performance monitoring" and its page.
  static Cheats::CheatElement Get(Cheats::LobbyCheatsWindow& cheatWindow);
  static Cheats::CheatList GetElements(Cheats::LobbyCheatsWindow& cheatWindow);
  // One replay folder: its sub-folders, then its replays (played on
  // click). The folder is found again by its path below the storage's
  // root at every click: a storage re-indexed meanwhile is no danger.
  static Cheats::CheatList GetElementsFromReplayFolder(bool local, const std::vector<std::string>& path,
                                                       Cheats::LobbyCheatsWindow& cheatWindow);
  // The text the "Throw Exception" row raises.
  static constexpr const char* EXCEPTION_TEXT = "Exception （＞人＜；）";

  // The battery level the report shows (the platform's value; -1 unknown).
  static float BatteryLevel();
  static void SetBatteryLevel(float level);
};

}  // namespace Devtools::BattleTests
