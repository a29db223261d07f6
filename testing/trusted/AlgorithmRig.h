#pragma once

// Test support of the algorithm engine: an "algorithms.bytes" written from
// records built in code and installed as the thread's data, a trusted
// world to build in, and a fat algorithm kind of the tests' own (under the
// row of statuses, which the engine does not fill) whose updates a test
// scripts. No test framework here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/abilitydata/StaticDataTypes.h"
#include "battle/trusted/algorithms/AlgoFactory.h"
#include "battle/trusted/algorithms/FatAlgorithm.h"
#include "battle/trusted/algorithms/StaticDataFactory.h"
#include "testing/battle/AbilityDataRig.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace Testing::Trusted {

using Shared::Battle::Common::AlgorithmID;
using Shared::Battle::Trusted::AlgoFactory;
using Shared::Battle::Trusted::FatAlgorithm;
using Shared::Battle::Trusted::FatAlgorithmContext;
using Shared::Battle::Trusted::IFatAlgorithmContextProvider;
using Shared::Battle::Trusted::StaticDataFactory;

// Records by type id, written as one file and installed on demand.
class AlgorithmData {
 public:
  // The record under its type id's data table; its id.
  template <class T>
  AlgorithmID Add(int32_t typeId, T& record) {
    const auto* row = Shared::Battle::Common::StaticDataTypes::Instance().Find(typeId);
    return mFile.Add(typeId, row != nullptr ? row->DataTypeId : 0, record);
  }
  Testing::AbilityData::AlgorithmsFile& File() { return mFile; }
  // Installs the file as the algorithms data of every thread.
  void Install() {
    StaticDataFactory::SetDataProvider(
        std::make_shared<const Shared::Battle::Common::BlobDataProvider>(mFile.Bytes()));
  }
  static void Uninstall() {
    StaticDataFactory::SetDataProvider(nullptr);
    StaticDataFactory::Instance();
  }

 private:
  Testing::AbilityData::AlgorithmsFile mFile;
};

// A fat algorithm whose updates and endings a test scripts; built under
// type id 141.
class TestFat final : public FatAlgorithm {
 public:
  static constexpr int32_t TypeId = 141;
  // Every event of every test node, in order: "<tag>.<event>".
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static std::function<void(TestFat&)>& OnUpdate() {
    static std::function<void(TestFat&)> onUpdate;
    return onUpdate;
  }
  static void Register() {
    using namespace Shared::Battle::Trusted::AlgoRows;
    AlgoFactory::Register(TypeId, "BaseStatus", NodeMaker<TestFat, Shared::Battle::Common::FatAlgorithmSData>());
  }

  void InitConstruct(std::shared_ptr<const Shared::Battle::Common::FatAlgorithmSData> staticData,
                     IFatAlgorithmContextProvider& contextProvider) {
    mRecord = std::move(staticData);
    FatAlgorithm::InitConstruct(mRecord.get(), contextProvider);
  }
  std::string Tag() const { return std::to_string(FatId().mId); }
  int32_t Updates = 0;
  bool RefuseStart = false;

  using FatAlgorithm::MakeDead;

 protected:
  bool CanStart() override { return !RefuseStart; }
  void Update() override {
    ++Updates;
    Log().push_back(Tag() + ".update");
    if (OnUpdate()) OnUpdate()(*this);
  }
  void OnFailCancelDone(bool done) override { Log().push_back(Tag() + (done ? ".done" : ".ended")); }
  void Collect() override {
    FatAlgorithm::Collect();
    mRecord.reset();
    Updates = 0;
    RefuseStart = false;
  }

 private:
  std::shared_ptr<const Shared::Battle::Common::FatAlgorithmSData> mRecord;
};

}  // namespace Testing::Trusted
