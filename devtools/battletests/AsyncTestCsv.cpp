/*
 * Turns the record of a battle into one line of text, wraps the collected lines as an upload and
 * checks a typed time scale. Free text passes through Field first, since a stray separator would
 * shift every column after it.
 */
#include "devtools/battletests/AsyncTestCsv.h"

#include "core/NumberText.h"
#include "devtools/battletests/AsyncTestSettings.h"

namespace Devtools::BattleTests {

// Replaces one character by one, so the length stays: "a;b" becomes "a,b", and a CR LF pair
// becomes two spaces.
std::string AsyncTestCsv::Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ';') {
      c = ',';
    } else if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return out;
}

// The order of the appends must match HEADER, as nothing compares them. The last field ends with
// the line feed, so 16 fields have 15 separators.
std::string AsyncTestCsv::Row(const AsyncTestRow& row) {
  std::string line;
  auto separate = [&line] { line += ';'; };
  line += Field(row.time.ToString());
  separate();
  line += Field(row.preset);
  separate();
  line += std::to_string(row.heroId1);
  separate();
  line += Field(row.heroName1);
  separate();
  line += std::to_string(row.heroId2);
  separate();
  line += Field(row.heroName2);
  separate();
  line += std::to_string(row.weapon1);
  separate();
  line += std::to_string(row.weapon2);
  separate();
  line += row.playerWin ? "True" : "False";
  separate();
  line += Shared::Numeric::ToGeneral(row.hp1);
  separate();
  line += Shared::Numeric::ToGeneral(row.hp2);
  separate();
  line += Shared::Numeric::ToGeneral(row.duration);
  separate();
  line += Field(row.mission);
  separate();
  line += MissionTypeName(row.missionType);
  separate();
  line += std::to_string(row.missionPower);
  separate();
  line += std::to_string(row.heroPower);
  line += '\n';
  return line;
}

Client::Utils::UploadFile AsyncTestCsv::UploadFileOf(const std::string& csv, int64_t localUnixSeconds) {
  Client::Utils::UploadFile file;
  file.channels = CHANNEL;
  file.filetype = "csv";
  file.filename = std::to_string(localUnixSeconds) + ".csv";
  file.title = "";
  file.content = csv;
  return file;
}

bool ParseTimeScale(const std::string& text, float current, float& scale, std::string& error) {
  float parsed = 0.0f;
  // Written as !(parsed > 0) so that NaN is refused too; parsed <= 0 would be false for it.
  if (!Shared::Numeric::TryParseFloat(text, parsed) || !(parsed > 0.0f) || parsed > 100.0f) {
    scale = current;
    error = "Time scale '" + text + "' is not a number above 0 and at most 100; it stays " +
            Shared::Numeric::ToGeneral(current);
    return false;
  }
  scale = parsed;
  error.clear();
  return true;
}

}  // namespace Devtools::BattleTests
