#include "devtools/battletests/AsyncTestCsv.h"

#include "core/NumberText.h"
#include "devtools/battletests/AsyncTestSettings.h"

namespace Devtools::BattleTests {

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

}  // namespace Devtools::BattleTests
