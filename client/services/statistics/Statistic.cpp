/*
 * Reports game progress through three channels: gate events through mStatisticsSender, numeric
 * metrics through the SDK's metrics service, and Zubrix events and properties when an analytics
 * token is configured. The public calls build their data and hand it to AddStatisticGateEvent,
 * AddMetric, TrackEvent or AttachProperties. What may be sent only once is remembered in the
 * preferences, where bit 1 marks a sent gate event and bit 2 a metric the SDK took, possibly under
 * the same key.
 */
#include "client/services/statistics/Statistic.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "battle/common/descriptions/MissionsData.h"
#include "client/services/analytics/Zubrix.h"
#include "client/app/config/YALGameConfig.h"
#include "platform/prefs/Preferences.h"
#include "serializer/telemetry/TelemetryData.h"
#include "serializer/telemetry/TelemetryKey.h"

namespace Services::Statistics {

using Analytics::Properties;
using Analytics::Zubrix;
using Client::Battle::ExitReason;
using Client::Battle::MetaMissionType;

namespace {
Platform::Prefs::IPreferences& Prefs() { return Platform::Prefs::Preferences(); }

std::string MissionIdData(const std::string& missionId) {
  std::string data = "{\"missionId\":";
  AppendJsonString(missionId, data);
  data += '}';
  return data;
}

const char* DifficultyName(Shared::Battle::Common::DifficultyLevel level) {
  using Shared::Battle::Common::DifficultyLevel;
  switch (level) {
    case DifficultyLevel::Undefined: return "undefined";
    case DifficultyLevel::Easy: return "easy";
    case DifficultyLevel::Normal: return "normal";
    case DifficultyLevel::Hard: return "hard";
  }
  // Reached only by a value outside the named levels, such as one cast from a number. Without a
  // default case the compiler can warn when a new level is not handled.
  return "undefined";
}
}  // namespace

// Decides which metrics AddMetric sends once and marks in the preferences. A name absent from this
// list is sent on each call, so a new once-only metric has to be added here.
bool Metrics::IsNotRepeatingMetric(std::string_view name) {
  static constexpr std::string_view names[] = {
      "GameStarted",    "GameLoaded",     "Reg_Account",       "LoginDay_1",        "LoginDay_2",
      "LoginDay_3",     "Tutor_1_1_Mission_Start", "Tutor_Finish", "StartMission_5", "StartMission_6",
      "CompleteMission_5", "CompleteMission_6", "CompleteMission_5_3stars", "CompleteMission_6_3stars",
  };
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

void BattleStatistic::FireFunnelEvent(const std::string& funnelId) { mStatistic->AddBattleStatisticEvent(funnelId); }

bool Statistic::IsDebugBuild() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

std::string Statistic::AnalyticsToken() {
  const Client::YALGameConfig& cfg = Client::YALGameConfig::Data();
  return IsDebugBuild() ? cfg.analyticsTokenDebug : cfg.analyticsTokenRelease;
}

// Members are initialised in the order of their declaration, not in the order written here. The
// sender has to be declared before mPlayerInfoProvider, since it reads sources.PlayerId before
// sources is moved from.
Statistic::Statistic(StatisticSources sources)
    : mStatisticsSender(sources.PlayerId), mPlayerInfoProvider(std::move(sources)), mBattleStatistic(*this) {
  const std::string token = AnalyticsToken();
  mAnalyticsOn = !token.empty();
  // Without a token Zubrix is never set up and TrackEvent and AttachProperties do nothing; gate
  // events and SDK metrics still go out.
  if (!mAnalyticsOn) return;
  Zubrix::Setup(token);
  Zubrix::TrackSession();
  // The handler captures nothing, so it does not depend on the lifetime of this object.
  Client::Hooks::SetAnalyticsPause([](bool paused) { Zubrix::OnPause(paused); });
}

int64_t Statistic::NowMilliseconds() const {
  // A clock supplied by the sources takes precedence; the system clock is the fallback.
  if (mPlayerInfoProvider.UnixNowMilliseconds) return mPlayerInfoProvider.UnixNowMilliseconds();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void Statistic::TrackEvent(const std::string& name, const Properties& properties) {
  if (mAnalyticsOn) Zubrix::TrackEvent(name, properties);
}

void Statistic::AttachProperties(const Properties& properties) {
  if (mAnalyticsOn) Zubrix::AttachProperties(properties);
}

void Statistic::AddStatisticGateEvent(const std::string& eventName, std::string data, bool onceOnly,
                                      const std::optional<std::string>& keySuffix) {
  std::string key;
  if (onceOnly) {
    // The suffix gives each variant its own mark: event "E" with suffix "a" is stored under "E_a"
    // and does not block "E_b".
    key = keySuffix ? eventName + "_" + *keySuffix : eventName;
    if ((Prefs().GetInt(key, 0) & 1) != 0) return;
  }
  ClientContainerEvent event;
  event.eventType = eventName;
  event.eventVersion = STATISTIC_GATE_EVENT_VERSION;
  event.eventData = std::move(data);
  mStatisticsSender.Send(std::move(event), StatisticExtraDataFlags::PlayerId | StatisticExtraDataFlags::SessionOrderId);
  // The value is read again and combined, so that the metric's bit 2 under the same name survives.
  // In SendLoginDay a listed name goes from 0 to 1 here, and to 3 once the SDK has taken the
  // metric.
  if (onceOnly) Prefs().SetInt(key, Prefs().GetInt(key, 0) | 1);
}

void Statistic::AddMetric(const std::string& metricName) {
  const bool notRepeating = Metrics::IsNotRepeatingMetric(metricName);
  // Only bit 2 counts here: a stored 1 means that just the gate event went out, and the metric is
  // still sent.
  if (notRepeating && (Prefs().GetInt(metricName, 0) & 2) != 0) return;
  Client::Hooks::IMetricsService& sdk = Client::Hooks::MetricsService();
  // A metric the SDK is not ready for is dropped there: only what it took
  // is marked, so a once-only metric gets its next chance.
  const bool taken = sdk.Ready();
  sdk.AddMetric(metricName, 1, 1);
  if (notRepeating && taken) Prefs().SetInt(metricName, Prefs().GetInt(metricName, 0) | 2);
}

void Statistic::Start() {
  // The gate event goes out on each call, since onceOnly is false; whether the metric repeats is
  // decided by IsNotRepeatingMetric alone.
  AddStatisticGateEvent(Metrics::Metric_GameStarted, "{}", false, std::nullopt);
  AddMetric(Metrics::Metric_GameStarted);
}

void Statistic::GameLoaded() {
  AddStatisticGateEvent(Metrics::Metric_GameLoaded, "{}", false, std::nullopt);
  AddMetric(Metrics::Metric_GameLoaded);
}

void Statistic::SendRegAccount(bool status) {
  if (!status) return;
  AddStatisticGateEvent(Metrics::Metric_RegAccount, "{}", false, std::nullopt);
  AddMetric(Metrics::Metric_RegAccount);
  AttachProperties(Properties{{"$serverUserCreateDate", int64_t(NowMilliseconds())}});
}

void Statistic::SetIsNewOnce(bool isNew) {
  // Marked only when the property goes out: with analytics off the first
  // identification waits for a run that has a token.
  if (!mAnalyticsOn || Prefs().HasKey(WAS_IDENTIFIED_PREFS_KEY)) return;
  AttachProperties(Properties{{"is_new", isNew}});
  Prefs().SetInt(WAS_IDENTIFIED_PREFS_KEY, 1);
}

void Statistic::RegisterAccountCompleted(int64_t playerId) {
  // The player is identified first, so the properties attached below follow the identification.
  // SetIsNewOnce(true) has to come before the false of LoginAccountCompleted, because the first
  // value sent sets the mark and later ones are ignored.
  if (mAnalyticsOn) Zubrix::Identify(std::to_string(playerId));
  SendRegAccount(true);
  SetIsNewOnce(true);
}

// Sends a login milestone once on both channels: the gate event through onceOnly, the metric
// through the list in IsNotRepeatingMetric. LoginAccountCompleted can therefore call it again on
// later logins.
void Statistic::SendLoginDay(const char* name) {
  AddStatisticGateEvent(name, "{}", true, std::nullopt);
  AddMetric(name);
}

void Statistic::LoginAccountCompleted(int64_t playerId) {
  Client::Hooks::MetricsService().LoginUser(playerId);
  if (mAnalyticsOn) Zubrix::Identify(std::to_string(playerId));
  SetIsNewOnce(false);
  const int64_t nowSeconds = NowMilliseconds() / 1000;
  // The first login on this installation stores its time in Unix seconds and reports day 1 only;
  // later logins are measured against it.
  if (!Prefs().HasKey(FIRST_LOGIN_DATE_PREFS_KEY)) {
    Prefs().SetInt(FIRST_LOGIN_DATE_PREFS_KEY, int32_t(nowSeconds));
    SendLoginDay(Metrics::Metric_LoginDay_1);
    return;
  }
  const int64_t first = Prefs().GetInt(FIRST_LOGIN_DATE_PREFS_KEY, 0);
  // Counts elapsed periods of 24 hours, not calendar days. A login 90000 seconds after the first
  // gives about 1.04 and reports day 2; one after 180000 seconds gives about 2.08 and reports day
  // 3, together with day 2 if that was not sent before.
  const double days = double(nowSeconds - first) / 86400.0;
  if (days >= 1.0) SendLoginDay(Metrics::Metric_LoginDay_2);
  if (days >= 2.0) SendLoginDay(Metrics::Metric_LoginDay_3);
}

void Statistic::AddTolvaneTutorialStep(const std::string& step) {
  std::string data = "{\"name\":";
  AppendJsonString(step, data);
  data += '}';
  // The step serves as the key suffix, so each tutorial step is reported once, independently of
  // the others.
  AddStatisticGateEvent(TUTURIAL_STEP_EVENT, std::move(data), true, step);
}

void Statistic::AddBattleStatisticEvent(const std::string& funnelId) {
  std::string data = "{\"name\":";
  AppendJsonString(funnelId, data);
  data += '}';
  AddStatisticGateEvent(BATTLE_EVENT, std::move(data), false, std::nullopt);
}

void Statistic::AddIronSourceEvent(const std::string& placement, const std::string& step, const std::string& result,
                                   const std::string& errorMessage, const std::string& adType) {
  TrackEvent("video_ad_funnel", Properties{{"placement", placement},
                                           {"ad_type", adType},
                                           {"step", step},
                                           {"result", result},
                                           {"error_message", errorMessage}});
}

void Statistic::AddTolvanMetricBattleStart(int64_t battleId, const Shared::Battle::Common::MissionInfo& missionInfo,
                                           MetaMissionType missionType, int32_t heroesCount) {
  // The gate event is sent for every mission type. After it, Story adds SDK metrics and the
  // tracked event, SyncPVE only the tracked event, and other types stop.
  AddStatisticGateEvent(Metrics::Metric_MissionStart, MissionIdData(missionInfo.Uid), false, std::nullopt);
  if (missionType == MetaMissionType::Story) {
    AddMetric(Metrics::Metric_MissionStart);
    // The metric for mission 5 or 6 comes in addition to the general start metric, not instead of
    // it.
    if (missionInfo.Uid == MISSION_5_UID) {
      AddMetric(Metrics::StartMission_5);
    } else if (missionInfo.Uid == MISSION_6_UID) {
      AddMetric(Metrics::StartMission_6);
    }
  } else if (missionType != MetaMissionType::SyncPVE) {
    return;
  }
  TrackEvent("player_battle_start_pve",
             Properties{{"battle_id", battleId},
                        {"mission", missionInfo.Name},
                        {"mission_type", std::to_string(int32_t(missionInfo.Type))},
                        {"act_level", DifficultyName(missionInfo.DifficultyLevel())},
                        {"heroes_taken", heroesCount}});
}

void Statistic::AddTolvanMetricBattleExit(const std::string& missionId) {
  AddStatisticGateEvent(Metrics::Metric_MissionExit, MissionIdData(missionId), false, std::nullopt);
}

std::string Statistic::TwoDecimals(float value) {
  // The float's exact decimal expansion, then rounded at the second
  // decimal, a half going away from zero.
  char buf[96];
  // The largest float has 39 digits before the point; with sign, point and 40 decimals that makes
  // 81 characters, which fits the buffer.
  std::snprintf(buf, sizeof(buf), "%.40f", double(value));
  std::string text(buf);
  bool negative = false;
  // The sign is taken off so that rounding works on the magnitude: -0.125 becomes -0.13, just as
  // 0.125 becomes 0.13.
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.erase(0, 1);
  }
  const size_t point = text.find('.');
  std::string whole = text.substr(0, point);
  std::string frac = text.substr(point + 1);
  std::string kept = whole + frac.substr(0, 2);
  // The third decimal alone decides. 0.125 keeps "012", sees a 5 and ends as 0.13; the float
  // nearest 2.675 is 2.67499995..., sees a 4 and stays 2.67.
  if (frac[2] >= '5') {
    int i = int(kept.size()) - 1;
    while (i >= 0) {
      if (kept[size_t(i)] == '9') {
        kept[size_t(i)] = '0';
        --i;
      } else {
        ++kept[size_t(i)];
        break;
      }
    }
    // The carry ran through every digit, so the number grows by one place: 9.999 keeps "999",
    // which turns into "000" and then "1000", giving 10.00.
    if (i < 0) kept.insert(kept.begin(), '1');
  }
  std::string out = negative ? "-" : "";
  // The last two characters of kept are the decimals; the part before them is never empty, as the
  // printed number has at least one digit before the point.
  out += kept.substr(0, kept.size() - 2);
  out += '.';
  out += kept.substr(kept.size() - 2);
  return out;
}

std::string Statistic::FinishMissionData(const std::string& missionId, MetaMissionType missionType,
                                         int32_t timeInBattle, const Client::Battle::PlayerFinishBattleInfo& finishInfo) {
  // The optional hps part is built apart with its own leading comma, so the field is left out
  // entirely when there is no list or it is empty.
  std::string hps;
  if (finishInfo.HeroHps && !finishInfo.HeroHps->empty()) {
    hps = ",\"hps\":[";
    bool first = true;
    for (const auto& hp : *finishInfo.HeroHps) {
      // Negative values are skipped without a placeholder: 0.5, -1 and 1 give [0.50,1.00]. If all
      // are negative, the array is present but empty.
      if (hp.Hps < 0) continue;
      if (!first) hps += ',';
      first = false;
      hps += TwoDecimals(hp.Hps);
    }
    hps += ']';
  }
  std::string data = "{\"missionId\":";
  AppendJsonString(missionId, data);
  data += ",\"missionType\":" + std::to_string(int32_t(missionType));
  data += ",\"stars\":" + std::to_string(finishInfo.Stars);
  data += ",\"time\":" + std::to_string(timeInBattle);
  data += hps;
  data += std::string(",\"isWin\":") + (finishInfo.IsWin ? "true" : "false");
  data += ",\"characterSwaps\":" + std::to_string(finishInfo.CharacterSwapCount);
  data += '}';
  return data;
}

void Statistic::AddTolvanMetricBattleFinish(int64_t battleId, const std::string& missionId,
                                            const std::string& missionName, MetaMissionType missionType,
                                            int32_t timeInBattle, ExitReason exitReason,
                                            const Client::Battle::PlayerFinishBattleInfo& finishInfo) {
  AddStatisticGateEvent(Metrics::Metric_MissionFinish, FinishMissionData(missionId, missionType, timeInBattle, finishInfo),
                        false, std::nullopt);
  if (missionType == MetaMissionType::Story) {
    // The metrics add up: a Story win on mission 5 with three stars sends the general finish, the
    // mission 5 finish, the general three-star and the mission 5 three-star metric. With no stars
    // none is sent, but the tracked event below still goes out.
    if (finishInfo.Stars > 0) {
      AddMetric(Metrics::Metric_MissionFinish);
      if (missionId == MISSION_5_UID) {
        AddMetric(Metrics::CompleteMission_5);
      } else if (missionId == MISSION_6_UID) {
        AddMetric(Metrics::CompleteMission_6);
      }
      if (finishInfo.Stars > 2) {
        AddMetric(Metrics::Metric_CompleteMission_3stars);
        if (missionId == MISSION_5_UID) {
          AddMetric(Metrics::CompleteMission_5_3stars);
        } else if (missionId == MISSION_6_UID) {
          AddMetric(Metrics::CompleteMission_6_3stars);
        }
      }
    }
  } else if (missionType != MetaMissionType::SyncPVE) {
    return;
  }
  TrackEvent("player_battle_finish_pve", Properties{{"battle_id", battleId},
                                                    {"mission", missionName},
                                                    {"player_result", finishInfo.IsWin ? "win" : "lose"},
                                                    {"player_stars", finishInfo.Stars},
                                                    {"end_type", ExitReasonToString(exitReason)},
                                                    {"time_in_battle", timeInBattle}});
}

// Folds the exit reasons into a few analytics words. ExitReason::Unknown counts as "disconnect";
// "unknown" is left for values not listed here.
std::string Statistic::ExitReasonToString(ExitReason exitReason) {
  switch (exitReason) {
    case ExitReason::Manual: return "leave";
    case ExitReason::BattleFinished: return "normal";
    case ExitReason::ServerFatalError: return "disconnect";
    case ExitReason::ConnectTimeout: return "disconnect";
    case ExitReason::ApplicationQuit: return "close_app";
    case ExitReason::UserInactive: return "leave";
    case ExitReason::Unknown: return "disconnect";
    default: return "unknown";
  }
}

void Statistic::OfferWallOpened() {
  AddStatisticGateEvent(Metrics::Metric_OfferWall_Opened, "{}", false, std::nullopt);
}

void Statistic::WindowOpened(const std::string& windowName, const std::string& customData) {
  std::string data = "{\"window_name\":";
  AppendJsonString(windowName, data);
  data += ",\"custom_data\":";
  // The custom data is written as a JSON string, so JSON passed in arrives as escaped text and not
  // as a nested object.
  AppendJsonString(customData, data);
  data += '}';
  AddStatisticGateEvent(Metrics::Metric_Window_Oppened, std::move(data), false, std::nullopt);
}

void Statistic::LevelUp() {
  if (!mPlayerInfoProvider.AccountLevel) return;
  // The level is read from the provider at this moment, so the account has to hold the new level
  // before this is called. Without a provider or a value nothing is sent.
  const std::optional<int32_t> level = mPlayerInfoProvider.AccountLevel();
  if (!level) return;
  AttachProperties(Properties{{"$level", *level}});
  TrackEvent("level_up", Properties{{"new_level", *level}});
}

void Statistic::SendTelemetry(std::shared_ptr<const Telemetry::TelemetryKey> key,
                              std::shared_ptr<Telemetry::TelemetryData> data) {
  mStatisticsSender.SendTelemetry(std::move(key), std::move(data));
}

void Statistic::ConsumeTelemetryData(std::shared_ptr<Telemetry::TelemetryData> data) {
  auto key = std::make_shared<Telemetry::POHTelemetryKey>();
  // The id is asked for at each call, so a change of player shows in the next key; -1 stands in
  // when no provider is set.
  key->PlayerId = mPlayerInfoProvider.PlayerId ? mPlayerInfoProvider.PlayerId() : -1;
  SendTelemetry(std::move(key), std::move(data));
}

}  // namespace Services::Statistics
