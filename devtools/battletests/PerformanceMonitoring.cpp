/*
 * Gathers battle telemetry and error lines in one process-wide state and turns them into a
 * markdown report file, a chat message or log text. AddTelemetry and AddErrorToReport fill the
 * state, the report builders read it without emptying it, and Clear drops both lists. A builder
 * with nothing to report returns null, which its callers pass on or test for. SendReports posts
 * the files only once SetTeamChatAuthorization has been given a non-empty token. The state is used
 * without a lock, so calls from different threads must not overlap.
 */
#include "devtools/battletests/PerformanceMonitoring.h"

#include <fstream>
#include <thread>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/core/CoreLoopData.h"
#include "core/NumberText.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/device/DeviceInfo.h"

namespace Devtools::BattleTests {

namespace {

using Client::Utils::Attachment;
using Client::Utils::TeamChatMessage;
using Client::Utils::UploadFile;
using Telemetry::Telemetries::TelemetryBattle;

// Telemetries owns its battles, while Missions is borrowed: whoever sets it must keep it alive or
// set it back to null. A null Missions means the running core loop's missions are used, and a
// Battery of -1 means no level was set.
struct MonitoringState {
  std::unique_ptr<Client::Utils::TeamChatClient> TeamChat;
  std::vector<std::unique_ptr<TelemetryBattle>> Telemetries;
  std::vector<std::string> Errors;
  const Shared::Battle::Common::IMissionsData* Missions = nullptr;
  float Battery = -1.0f;
};

MonitoringState& State() {
  static MonitoringState state;
  return state;
}

constexpr double BYTES_PER_MB = 1048576.0;

std::string Fixed(double value) {
  std::string text;
  Shared::Numeric::AppendFormatted(text, value, "0.00");
  return text;
}

// Binary megabytes: 1572864 bytes give "1.50 MB".
std::string Megabytes(double bytes) { return Fixed(bytes / BYTES_PER_MB) + " MB"; }

// Zero and negative values both count as not measured.
std::string SecondsOrNoData(float seconds) { return seconds > 0 ? Fixed(seconds) + " seconds" : "no data"; }

std::string DeviceModel() { return Platform::Device::Device::Info().DeviceModel; }

std::string GitCommit() { return Client::YALGameConfig::Data().gitCommit; }

// Missions set through SetMissions win over those of the current core loop, so names can be
// resolved without a running client. With no core loop, no missions data or no such uid, the name
// is "unknown" and the report is still built.
std::string MissionName(const std::string& uid) {
  const Shared::Battle::Common::IMissionsData* missions = State().Missions;
  if (missions == nullptr) {
    const Client::CoreLoop::CoreLoopData* data = Client::CoreLoop::CoreLoopData::Current();
    missions = data != nullptr ? data->MissionsData() : nullptr;
  }
  const Shared::Battle::Common::MissionInfo* mission = missions != nullptr ? missions->GetMission(uid) : nullptr;
  return mission != nullptr ? mission->Name : "unknown";
}

// The pointers are borrowed from the state and hold only until Clear, so the list is made afresh
// for each calculation and not stored.
std::vector<const TelemetryBattle*> Kept() {
  std::vector<const TelemetryBattle*> kept;
  for (const auto& telemetry : State().Telemetries) kept.push_back(telemetry.get());
  return kept;
}

struct Overall {
  float Mean = 0, Min = 0, Dispersion = 0, Duration = 0, PeakUsed = 0, PeakReserved = 0, MinGCInterval = 0;
};

Overall OverallStats() {
  Overall o;
  // The outputs are all floats filled by position, so a swapped pair would still compile. The mean
  // comes before the minimum here, while GetFPSStats takes the minimum first.
  TelemetryBattle::GetOverallStats(Kept(), o.Mean, o.Min, o.Dispersion, o.Duration, o.PeakUsed, o.PeakReserved,
                                   o.MinGCInterval);
  return o;
}

std::string MissionOf(const TelemetryBattle& telemetry) {
  // A battle without BattleInfo is looked up under an empty uid instead of being left out of the
  // report.
  return MissionName(telemetry.BattleInfo != nullptr ? telemetry.BattleInfo->MissionID : std::string());
}

int32_t TargetFpsOf(const TelemetryBattle& telemetry) {
  return telemetry.ClientInfo != nullptr ? telemetry.ClientInfo->TargetFPS : 0;
}

// The first line of /proc/cpuinfo naming `key`, its value; empty when none.
std::string CpuInfo(const std::string& key) {
  // Where the file does not exist the stream fails to open, the loop never runs and the result is
  // empty.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test and a key further along the line does not count.
    if (line.rfind(key, 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Skips the blanks after the colon: "cpu MHz : 2400.000" gives "2400.000". A line with nothing
    // but blanks there gives an empty value and still ends the search.
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

}  // namespace

bool PerformanceMonitoringCheats::Enabled() { return Client::YALGameConfig::Data().telemetryBattleEnabled; }

void PerformanceMonitoringCheats::SetEnabled(bool enabled) {
  // Writes the flag into the shared game configuration, so other readers of that configuration see
  // the change too. Telemetry already kept stays; only later AddTelemetry calls are affected.
  Client::YALGameConfig::Data().telemetryBattleEnabled = enabled;
}

void PerformanceMonitoringCheats::SetTeamChatAuthorization(const std::string& token) {
  // An empty token drops the client, which turns posting off again; a new token replaces the
  // client with a fresh one.
  State().TeamChat = token.empty() ? nullptr : std::make_unique<Client::Utils::TeamChatClient>(token);
}

bool PerformanceMonitoringCheats::IsTeamChatEnabled() { return State().TeamChat != nullptr; }

void PerformanceMonitoringCheats::AddTelemetry(std::unique_ptr<Telemetry::TelemetryData> telemetry) {
  if (!Enabled() || telemetry == nullptr) return;
  // The cast is tested before ownership moves. A telemetry of another kind, or one handed in while
  // monitoring is off, still belongs to the parameter and is destroyed on return.
  auto* battle = dynamic_cast<TelemetryBattle*>(telemetry.get());
  if (battle == nullptr) return;
  // Both pointers name the same object, so the parameter has to let go before the list takes it
  // over; otherwise it would be deleted twice.
  telemetry.release();
  State().Telemetries.emplace_back(battle);
}

void PerformanceMonitoringCheats::AddErrorToReport(const std::string& error) { State().Errors.push_back(error); }

// Empties only the collected results. The chat client, the missions and the battery level stay, so
// a new round of battles needs no new setup.
void PerformanceMonitoringCheats::Clear() {
  State().Telemetries.clear();
  State().Errors.clear();
  Shared::Log::w("Clear last results");
}

size_t PerformanceMonitoringCheats::TelemetryCount() { return State().Telemetries.size(); }

void PerformanceMonitoringCheats::SetMissions(const Shared::Battle::Common::IMissionsData* missions) {
  State().Missions = missions;
}

std::unique_ptr<UploadFile> PerformanceMonitoringCheats::GetPerformanceReportTeamChatFile() {
  // Besides meaning "nothing to report", this guards the front() call below, which needs at least
  // one battle.
  if (State().Telemetries.empty()) return nullptr;
  const Overall overall = OverallStats();
  const std::string model = DeviceModel();
  const std::string commit = GitCommit();
  std::string text;
  text += "## Overall stats\n";
  text += "- **Device model:** " + model + "\n";
  text += "- **Battery:** " + Fixed(BatteryLevel()) + "\n";
  // Taken from the first battle kept and shown for the whole report, even if later battles ran
  // with another target.
  text += "- **Target FPS:** " + std::to_string(TargetFpsOf(*State().Telemetries.front())) + "\n";
  text += "- **FPS(Min/Mean/StdDev):** " + Fixed(overall.Min) + "/" + Fixed(overall.Mean) + "/" +
          Fixed(overall.Dispersion) + "\n";
  text += "- **Memory(Used/Reserved):** " + Megabytes(overall.PeakUsed) + "/" + Megabytes(overall.PeakReserved) + "\n";
  text += "- **Garbage Collection(Minimum Average interval):** " + SecondsOrNoData(overall.MinGCInterval) + "\n";
  text += "- **Total duration:** " + Fixed(overall.Duration) + " seconds\n";
  text += "- **Git commit:** " + (commit.empty() ? std::string("unknown") : commit) + "\n";
  text += "\n";
  // Battles are numbered from 0 in the order they were added.
  for (size_t i = 0; i < State().Telemetries.size(); ++i) {
    const TelemetryBattle& battle = *State().Telemetries[i];
    float minimum = 0, mean = 0, deviation = 0;
    battle.GetFPSStats(minimum, mean, deviation);
    text += "## Battle " + std::to_string(i) + " (" + MissionOf(battle) + ")\n";
    text += "- **Duration:** " + Fixed(battle.TotalFPSSeconds()) + " seconds\n";
    text += "- **FPS(Min/Mean/Dispersion):** " + Fixed(minimum) + "/" + Fixed(mean) + "/" + Fixed(deviation) + "\n";
    text += "- **Memory(Used/Reserved):** " + Megabytes(double(battle.PeakUsedMemory)) + "/" +
            Megabytes(double(battle.PeakReservedMemory)) + "\n";
    text += "- **Garbage Collection(Count/Average interval):** " + std::to_string(battle.GCCount) + "/" +
            SecondsOrNoData(battle.AverageGCInterval()) + "\n";
    text += "### Timing histogram:\n";
    text += battle.GetTimingHistogram(true) + "\n";
    text += "\n";
  }
  auto file = std::make_unique<UploadFile>();
  file->channels = REPORT_CHANNEL;
  file->filetype = "post";
  file->filename = "PerformanceReport_" + model;
  file->content = std::move(text);
  file->title = model + " | FPS(Min/Median/StdDev): " + Fixed(overall.Min) + "/" + Fixed(overall.Mean) + "/" +
                Fixed(overall.Dispersion) + "\n" + commit;
  return file;
}

// Errors are reported independently of telemetry, so this file can exist when the performance
// report is null. Callers that show the header themselves, as the chat message does in its
// attachment title, pass skipHeader.
std::unique_ptr<UploadFile> PerformanceMonitoringCheats::GetPerformanceReportErrorsFile(bool skipHeader) {
  if (State().Errors.empty()) return nullptr;
  auto file = std::make_unique<UploadFile>();
  if (!skipHeader) file->content += std::string(ERRORS_HEADER) + "\n";
  for (const std::string& error : State().Errors) file->content += error + "\n";
  file->title = "Errors";
  file->channels = REPORT_CHANNEL;
  return file;
}

std::unique_ptr<std::string> PerformanceMonitoringCheats::GetPerformanceReport() {
  std::unique_ptr<UploadFile> file = GetPerformanceReportTeamChatFile();
  // The file is a temporary of this call, so its text is moved out instead of copied.
  return file != nullptr ? std::make_unique<std::string>(std::move(file->content)) : nullptr;
}

std::unique_ptr<std::string> PerformanceMonitoringCheats::GetPerformanceReportErrors(bool skipHeader) {
  std::unique_ptr<UploadFile> file = GetPerformanceReportErrorsFile(skipHeader);
  return file != nullptr ? std::make_unique<std::string>(std::move(file->content)) : nullptr;
}

std::unique_ptr<TeamChatMessage> PerformanceMonitoringCheats::GetPerformanceReportTeamChatMessage(float nowSeconds) {
  // Without telemetry there is no message at all, even when errors were collected; those still go
  // out through SendReports or the log.
  if (State().Telemetries.empty()) return nullptr;
  auto message = std::make_unique<TeamChatMessage>();
  message->channel = REPORT_CHANNEL;
  Attachment head;
  head.ts = nowSeconds;
  head.color = "#215d9b";
  head.title = "PERFORMANCE REPORT";
  head.AddField("Device", DeviceModel(), true);
  head.AddField("Battery", Shared::Numeric::ToGeneral(BatteryLevel()), true);
  head.AddField("Target FPS", std::to_string(TargetFpsOf(*State().Telemetries.front())), true);
  // An empty commit leaves the field out, whereas the report file writes "unknown" in its place.
  if (const std::string commit = GitCommit(); !commit.empty()) head.AddField("Git Hash", commit, true);
  // The battles are held back because the head attachment comes first in the message but needs
  // totals known only after the loop.
  std::vector<Attachment> battles;
  int64_t frames = 0;
  double seconds = 0;
  for (const auto& telemetry : State().Telemetries) {
    float minimum = 0, mean = 0, deviation = 0;
    telemetry->GetFPSStats(minimum, mean, deviation);
    Attachment battle;
    battle.color = "#629fed";
    battle.AddField("Mission", MissionOf(*telemetry), true);
    battle.AddField("Duration", Fixed(telemetry->TotalFPSSeconds()) + " seconds", true);
    battle.AddField("FPS (Min/Mean/Dispersion/Target)", Fixed(minimum) + "/" + Fixed(mean) + "/" + Fixed(deviation),
                    true);
    battle.AddField("Timing Histogram", telemetry->GetTimingHistogram(false), true);
    battle.AddField("Peak Memory (Used/Reserved)",
                    Megabytes(double(telemetry->PeakUsedMemory)) + "/" +
                        Megabytes(double(telemetry->PeakReservedMemory)),
                    true);
    // Frames and seconds are summed so that longer battles weigh more: 1800 frames in 30 s and
    // 3000 in 60 s give 4800 / 90 = 53.33, not the 55 that averaging 60 and 50 would give.
    frames += telemetry->FPSCount();
    seconds += telemetry->TotalFPSSeconds();
    battles.push_back(std::move(battle));
  }
  // With no measured time the field is left out, which also avoids a division by zero.
  if (seconds > 0) head.AddField("Average FPS", Fixed(double(frames) / seconds), true);
  message->AddAttachment(std::move(head));
  for (Attachment& battle : battles) message->AddAttachment(std::move(battle));
  if (std::unique_ptr<std::string> errors = GetPerformanceReportErrors(true)) {
    Attachment attachment;
    attachment.color = "danger";
    attachment.title = ERRORS_HEADER;
    attachment.text = *errors;
    message->AddAttachment(std::move(attachment));
  }
  return message;
}

void PerformanceMonitoringCheats::LogPerformanceReportToConsole() {
  const std::unique_ptr<std::string> report = GetPerformanceReport();
  // The report goes in as an argument and not as the format itself, since its text is free-form
  // and may hold braces.
  Shared::Log::w("{0}", report != nullptr ? *report : std::string(EMPTY_REPORT));
  if (const std::unique_ptr<std::string> errors = GetPerformanceReportErrors(false)) Shared::Log::e("{0}", *errors);
}

// Returns how many files were posted, from 0 to 2; a null reply from PostFile counts as not
// posted. The two posts do not depend on each other, and nothing is cleared afterwards, so a
// second call sends the same results again.
int32_t PerformanceMonitoringCheats::SendReports() {
  int32_t posted = 0;
  Client::Utils::TeamChatClient* client = State().TeamChat.get();
  if (std::unique_ptr<UploadFile> report = GetPerformanceReportTeamChatFile(); report != nullptr && client != nullptr) {
    posted += client->PostFile(*report) != nullptr ? 1 : 0;
  }
  if (std::unique_ptr<UploadFile> errors = GetPerformanceReportErrorsFile(false); errors != nullptr && client != nullptr) {
    posted += client->PostFile(*errors) != nullptr ? 1 : 0;
  }
  return posted;
}

std::string PerformanceMonitoringCheats::DeviceInfoText() {
  const Platform::Device::DeviceInfo info = Platform::Device::Device::Info();
  // Cut at the decimal point below: "2400.123" becomes "2400". Without a point, find returns npos
  // and substr keeps the whole text, so an empty value stays empty and is printed as "0".
  const std::string mhz = CpuInfo("cpu MHz");
  // The whole megahertz of the first processor (0 when it is not told).
  const std::string frequency = mhz.substr(0, mhz.find('.'));
  std::string text;
  text += "deviceModel: " + info.DeviceModel + "\n";
  text += "General:\n";
  text += "systemMemorySize: " + std::to_string(info.SystemMemorySizeMb) + "\n";
  text += "processorType: " + CpuInfo("model name") + "\n";
  text += "processorFrequency: " + (frequency.empty() ? std::string("0") : frequency) + "\n";
  // The standard library may return 0 here when the count cannot be determined.
  text += "processorCount: " + std::to_string(std::thread::hardware_concurrency()) + "\n";
  // Headless: no graphics device.
  text += "Graphics:\n";
  text += "graphicsDeviceName: Null Device\n";
  text += "graphicsDeviceType: Null\n";
  text += "graphicsDeviceVersion: NULL 1.0 [1.0]\n";
  text += "graphicsMemorySize: 0\n";
  text += "graphicsMultiThreaded: False\n";
  text += "graphicsShaderLevel: " + std::to_string(info.GraphicsShaderLevel) + "\n";
  text += "supportsComputeShaders: False\n";
  text += "supportsInstancing: False\n";
  return text;
}

void PerformanceMonitoringCheats::PrintDeviceInfo() { Shared::Log::e("{0}", DeviceInfoText()); }

// Stays at -1 until SetBatteryLevel is called, and the report file then shows "-1.00". The level
// is stored as given, without a range check.
float PerformanceMonitoringCheats::BatteryLevel() { return State().Battery; }

void PerformanceMonitoringCheats::SetBatteryLevel(float level) { State().Battery = level; }

}  // namespace Devtools::BattleTests
