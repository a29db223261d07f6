#pragma once

// The entity tests' names for the battle rig (testing/battle/TestWorld.h),
// and the byte helpers the replication tests compare with.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/common/messages/EntitiesUpdateApply.h"
#include "battle/common/messages/EntityMessages.h"
#include "battle/common/model/BattleModelIds.h"
#include "battle/common/units/UnitData.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"
#include "testing/PlainBytes.h"
#include "testing/battle/TestWorld.h"

namespace EntityTest {

using namespace Shared;
using namespace Shared::Battle;
using namespace Shared::Battle::Common;
using Geom2d::Rotation;
using Geom2d::Vector;

using Testing::Battle::ClientSide;
using Testing::Battle::Description;
using Testing::Battle::EnsureBattleModels;
using Testing::Battle::FullState;
using Testing::Battle::TestUnit;
using Testing::Battle::TestUnitRepository;
using Testing::Battle::TestWorld;
using Testing::Battle::WorldSide;

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// What a writer with presence bytes (no model index) writes.
using Testing::PlainWritten;

// A reader with the battle model factory over bytes.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes, bool models = true)
      : mBytes(bytes), mReader(models ? static_cast<Serializer::IDataStructFactory&>(mFactory)
                                      : Serializer::TrivialFactory::Instance(),
                               nullptr) {
    mReader.Reader.Reset(mBytes, 0, int32_t(mBytes.size()));
  }
  Serializer::DataReader& operator*() { return mReader; }
  Serializer::DataReader* operator->() { return &mReader; }

 private:
  std::vector<uint8_t> mBytes;
  Serializer::ModelFactory mFactory;
  Serializer::DataReader mReader;
};

// The descriptions of a test battle (the rig's), which must load.
inline std::unique_ptr<Descriptions> MakeDescriptions(std::vector<std::unique_ptr<UnitDescriptionData>> units) {
  std::unique_ptr<Descriptions> descriptions = Testing::Battle::MakeDescriptions(std::move(units));
  EXPECT_NE(descriptions, nullptr);
  return descriptions;
}

}  // namespace EntityTest
