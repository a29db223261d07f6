// The peers' sync model table as a trusted world fills it: every row it
// fills holds the model the table names, made new or taken from the pool as
// the row's position says, and maps its type back to that row.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/world/TrustedSyncModels.h"
#include "testing/LogCapture.h"

namespace {

using Shared::Battle::Trusted::P2PSyncModels;

std::string ReadableName(const std::type_info& type) {
  int status = 0;
  char* text = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && text != nullptr ? text : type.name();
  std::free(text);
  return name;
}

// The identifiers of a table name: "BaseStatus.StatusInfo" names StatusInfo
// (the outer class is the table's), "IDCause<IEntity>" IDCause and IEntity.
std::vector<std::string> NamePieces(std::string name) {
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(dot + 1);
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : name) {
    if (c == '<' || c == '>') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

TEST(TrustedSyncModels, EveryFilledRowHoldsItsModelOfTheRightMaking) {
  Testing::LogCapture log;
  Shared::Battle::Trusted::RegisterTrustedSyncModels();
  // A second world registers again: nothing changes, nothing is logged.
  Shared::Battle::Trusted::RegisterTrustedSyncModels();
  for (const auto& line : log.Lines()) {
    EXPECT_NE(line.Severity, "ERROR") << line.Text;
  }

  auto factory = P2PSyncModels::ConstructModelFactory();
  ASSERT_EQ(factory->Count(), 78);
  std::vector<int32_t> unfilled;
  for (int32_t row = 0; row < P2PSyncModels::Count; ++row) {
    if (!P2PSyncModels::IsRegistered(row)) {
      unfilled.push_back(row);
      continue;
    }
    const bool pooled = (row >= 7 && row <= 19) || row >= 33;
    Serializer::ModelRef<Serializer::IDataStruct> model = factory->CreateModel(int16_t(row));
    ASSERT_TRUE(model) << row;
    EXPECT_EQ(model.IsPooled(), pooled) << row << " " << P2PSyncModels::Names[row];
    const Serializer::IDataStruct& made = *model;
    const std::string type = ReadableName(typeid(made));
    for (const std::string& piece : NamePieces(P2PSyncModels::Names[row])) {
      EXPECT_NE(type.find(piece), std::string::npos) << row << ": " << type << " for " << P2PSyncModels::Names[row];
    }
    EXPECT_EQ(factory->GetIndexForModel(typeid(made)), row) << type;
  }
  // Rows whose models no layer builds yet: the bot configuration, the two
  // cheats' impacts, the logic events and the health change record.
  EXPECT_EQ(unfilled, (std::vector<int32_t>{6, 38, 61, 62, 63, 64, 67}));
}

}  // namespace
