#pragma once

// The calling thread's logic records of "algorithms.bytes": each record is
// built from its AlgorithmID on first request (the type id selects the
// record class and the file's data table, the data id the record in it)
// and cached, so later requests return the same object.
//
// The loader installs one provider per load of the game data; each thread's
// factory compares it with the one it was built from at every Instance and
// starts a new generation when it is another object. Records are handed out
// under shared ownership: one built before a reload stays valid for as long
// as someone (a running battle's nodes) holds it, and is disposed when its
// last holder lets it go.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle/common/abilitydata/AlgorithmDataConstructor.h"
#include "battle/common/abilitydata/StaticData.h"
#include "battle/common/data/AlgorithmID.h"
#include "core/threading/ThreadSingleton.h"

namespace Shared::Battle::Trusted {

using Common::AlgorithmID;
using Common::BlobDataProvider;
using Common::IStaticData;
using Common::StaticData;

class StaticDataFactory final : public Shared::ThreadSingleton<StaticDataFactory> {
 public:
  using Provider = std::shared_ptr<const BlobDataProvider>;

  StaticDataFactory() = default;
  ~StaticDataFactory() override;
  StaticDataFactory(const StaticDataFactory&) = delete;
  StaticDataFactory& operator=(const StaticDataFactory&) = delete;

  // The calling thread's factory, brought up to date with the installed
  // provider first.
  static StaticDataFactory& Instance();
  // Installs the provider of the algorithms data (null: none). Threads pick
  // it up at their next Instance.
  static void SetDataProvider(Provider dataProvider);

  bool IsInited() const { return mIsInited; }

  // The record of `id` (cached, or built now) when it is a T; else null.
  template <class T>
  std::shared_ptr<const T> GetSData(AlgorithmID id) {
    return std::dynamic_pointer_cast<const T>(GetSDataInternal(id));
  }
  // The same without taking a share: valid until this thread's next new
  // generation or ClearDataCache, for a look-up within one call.
  template <class T>
  const T* PeekSData(AlgorithmID id) {
    return dynamic_cast<const T*>(GetSDataInternal(id).get());
  }

  bool GetAbilityAlgorithmId(int32_t id, AlgorithmID& abilityId, AlgorithmID& abilityContexId) const;
  int32_t GetAbilityId(std::string_view name) const;
  int32_t GetAbilityId(uint16_t nameId) const;
  std::string GetAbilityName(int32_t id) const;
  bool GetAbilityFlags(int32_t id, uint32_t& flags) const;

  // The ids of the data's ability table, in file order.
  std::vector<int32_t> AbilityIds() const;
  // Every record id the data lists; none without data.
  const std::optional<std::vector<AlgorithmID>>& AllAlgorithms() const;

  // Forgets the built records; holders keep theirs.
  void ClearDataCache() { mCachedStaticDatas.clear(); }
  // Builds every record the data lists, in list order (nothing without data).
  void LoadAllStaticData();

  // Records cached on this thread (failed builds included).
  size_t CachedCount() const { return mCachedStaticDatas.size(); }

 private:
  void TryReinit();
  void FreeData();
  const std::shared_ptr<const StaticData>& GetSDataInternal(AlgorithmID id);
  std::shared_ptr<const StaticData> BuildInternal(AlgorithmID id);

  static inline std::atomic<uint64_t> sGlobalStamp{0};
  static inline std::atomic<Provider> mGlobalDataProvider{};

  bool mIsInited = false;
  uint64_t mSeenStamp = 0;
  Provider mDataProvider;
  std::unique_ptr<Common::AlgorythmDataConstructor> mDataConstructor;
  // Looked up by id only, never walked.
  std::unordered_map<AlgorithmID, std::shared_ptr<const StaticData>> mCachedStaticDatas;
};

}  // namespace Shared::Battle::Trusted
