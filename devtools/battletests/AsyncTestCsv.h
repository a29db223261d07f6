#pragma once

// The asynchronous test's CSV: the header line and one row of 16 fields per
// battle, ";" between fields and a line feed after each row. Text fields
// come from presets and item names, so a ";" in one becomes "," and a line
// break a space: a row keeps its 16 columns whatever the names hold.

#include <cstdint>
#include <string>
#include <string_view>

#include "battle/common/descriptions/MissionsData.h"
#include "client/app/utils/DeveloperReports.h"
#include "core/time/DateTime.h"

namespace Devtools::BattleTests {

struct AsyncTestRow {
  Shared::DateTime time;
  std::string preset;
  int32_t heroId1 = 0;
  std::string heroName1;
  int32_t heroId2 = 0;
  std::string heroName2;
  int32_t weapon1 = 0;
  int32_t weapon2 = 0;
  bool playerWin = false;
  float hp1 = 0.0f;
  float hp2 = 0.0f;
  float duration = 0.0f;
  std::string mission;
  Shared::Battle::Common::MissionType missionType = Shared::Battle::Common::MissionType::AsyncPVP;
  int32_t missionPower = 0;
  int32_t heroPower = 0;
};

class AsyncTestCsv {
 public:
  static constexpr const char* HEADER =
      "time;preset;hero_id_1;hero_name_1;hero_id_2;hero_name_2;weapon_1;weapon_2;player_win;hp_1;hp_2;duration;"
      "mission;mission_type;mission_power;hero_power";
  static constexpr int32_t COLUMNS = 16;

  // A text field made safe for a column: ";" -> ",", CR and LF -> " ".
  static std::string Field(std::string_view text);
  // The row and its line feed.
  static std::string Row(const AsyncTestRow& row);
  // The header and its line feed.
  static std::string Header() { return std::string(HEADER) + "\n"; }

  static constexpr const char* CHANNEL = "#tolvane_async_tests";
  // The upload of a finished test: the CSV as "<seconds since 1970 of the
  // local time>.csv" to the channel.
  static Client::Utils::UploadFile UploadFileOf(const std::string& csv, int64_t localUnixSeconds);
};

// A time scale typed by the developer for the runners. A text that is not
// a number from 0 (exclusive) to 100 keeps `current` and says why in
// `error`: a scale of 0 would freeze every battle of the test.
bool ParseTimeScale(const std::string& text, float current, float& scale, std::string& error);

}  // namespace Devtools::BattleTests
