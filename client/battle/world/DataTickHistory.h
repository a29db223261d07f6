#pragma once

// Data kept per sent logic tick until the tick is confirmed: entries in the
// order they were appended, their holders reused through a pool so that a
// running battle allocates nothing here.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "core/ids/ID.h"

namespace Client::Battle::Untrusted {

using LogicTickId = Shared::ID<Shared::Battle::Common::LogicTick>;

template <class TData>
class DataTickHistory {
 public:
  struct Entry {
    LogicTickId TickId;
    std::unique_ptr<TData> Data;
  };

  DataTickHistory() = default;
  DataTickHistory(const DataTickHistory&) = delete;
  DataTickHistory& operator=(const DataTickHistory&) = delete;
  virtual ~DataTickHistory() = default;

  // The data of a new last entry, for the caller to fill.
  TData& Append(LogicTickId tickId) {
    std::unique_ptr<TData> data;
    if (!mPool.empty()) {
      data = std::move(mPool.back());
      mPool.pop_back();
    } else {
      data = New();
    }
    TData& filled = *data;
    mHistory.push_back(Entry{tickId, std::move(data)});
    return filled;
  }

  // Every entry at or below the tick goes, wherever it stands.
  void ForgetTill(LogicTickId tickId) {
    for (size_t i = mHistory.size(); i-- > 0;) {
      if (mHistory[i].TickId > tickId) continue;
      std::unique_ptr<TData> data = std::move(mHistory[i].Data);
      mHistory.erase(mHistory.begin() + std::ptrdiff_t(i));
      PrepareForStorage(*data);
      mPool.push_back(std::move(data));
    }
  }

  int32_t Count() const { return int32_t(mHistory.size()); }
  int32_t PoolCount() const { return int32_t(mPool.size()); }
  // The entries in appending order.
  std::span<const Entry> Enumerate() const { return mHistory; }

 protected:
  virtual std::unique_ptr<TData> New() = 0;
  virtual void PrepareForStorage(TData& data) = 0;

 private:
  std::vector<Entry> mHistory;
  std::vector<std::unique_ptr<TData>> mPool;
};

class IDataHolder {
 public:
  virtual ~IDataHolder() = default;
};

template <class TData>
class DataHolder final : public IDataHolder {
 public:
  TData Data{};
  void SetData(TData data) { Data = std::move(data); }
};

template <class TData>
class ValueDataTickHistory final : public DataTickHistory<DataHolder<TData>> {
 protected:
  std::unique_ptr<DataHolder<TData>> New() override { return std::make_unique<DataHolder<TData>>(); }
  void PrepareForStorage(DataHolder<TData>& holder) override { holder.SetData(TData{}); }
};

}  // namespace Client::Battle::Untrusted
