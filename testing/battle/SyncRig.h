#pragma once

// Test support of the logic synchronizer: a cause model, a model factory
// that knows it, a stream receiver that records what it replays, and the
// text form of a frame's elements that tests compare with what they expect.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/common/sync/SyncContext.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferPools.h"
#include "log/json/JsonObject.h"
#include "serializer/factory/ModelFactory.h"

namespace Testing {

// A cause named by one number.
class TestSyncCause final : public Shared::Battle::Common::ICause {
 public:
  TestSyncCause() = default;
  explicit TestSyncCause(int32_t id) : mId(id) {}
  bool Serialize(Serializer::IBinarySerializer& s) override {
    s.Add(mId);
    return true;
  }
  void WriteTo(JsonFactory::IJsonObject& json) const override { json.AddElement("cause", int64_t(mId)); }
  bool Equals(const ICause& other) const override {
    const auto* c = dynamic_cast<const TestSyncCause*>(&other);
    return c != nullptr && c->mId == mId;
  }
  int32_t GetHashCode() const override { return mId; }
  std::string ToString() const override { return "cause" + std::to_string(mId); }
  int32_t Id() const { return mId; }

 private:
  int32_t mId = 0;
};

// Model index 0: TestSyncCause.
inline std::unique_ptr<Serializer::ModelWrapperFactory> MakeSyncTestFactory() {
  auto factory = std::make_unique<Serializer::ModelWrapperFactory>();
  factory->Append(std::make_unique<Serializer::TypedModelConstructor<TestSyncCause>>());
  return factory;
}

// Replays into a list: for each call its stream id and the Int32 elements
// of its body (the body's length is given per stream).
class RecordingStream final : public Shared::LogicSynchronizer::ILogicStream {
 public:
  struct Call {
    uint16_t Stream = 0;
    std::vector<int32_t> Args;
    bool operator==(const Call&) const = default;
  };
  // Streams answer false for an id in `refused`.
  bool Receive(Shared::LogicSynchronizer::StreamId streamId, Serializer::BufferDataReader& reader) override {
    if (streamId.Id == RefusedStream) return false;
    Call call{streamId.Id, {}};
    for (int32_t i = 0; i < ArgsPerCall; ++i) call.Args.push_back(reader.ReadInt32());
    Calls.push_back(call);
    return true;
  }
  int32_t ArgsPerCall = 0;
  uint16_t RefusedStream = 0xFFFF;
  std::vector<Call> Calls;
};

// "I32:-1 U16:0 B:2 F:1.5 S:..." per element, a nested buffer as
// "[...]", separated by spaces.
inline std::string ElementsText(const Shared::Buffer::IMemoryBuffer* buffer) {
  using Shared::Buffer::BufferElement;
  using Shared::Buffer::BufferElementType;
  const auto* ours = Shared::Buffer::MemoryBuffer::TryCast(const_cast<Shared::Buffer::IMemoryBuffer*>(buffer));
  if (ours == nullptr) return "null";
  std::string text;
  for (int32_t i = 0; i < ours->Count(); ++i) {
    BufferElement e = ours->At(i);
    if (!text.empty()) text += ' ';
    switch (e.Type()) {
      case BufferElementType::Bool: {
        bool v = false;
        e.AsBoolean(v);
        text += v ? "Bool:1" : "Bool:0";
        break;
      }
      case BufferElementType::Byte: {
        uint8_t v = 0;
        e.AsByte(v);
        text += "B:" + std::to_string(v);
        break;
      }
      case BufferElementType::UInt16: {
        uint16_t v = 0;
        e.AsUInt16(v);
        text += "U16:" + std::to_string(v);
        break;
      }
      case BufferElementType::Int32: {
        int32_t v = 0;
        e.AsInt32(v);
        text += "I32:" + std::to_string(v);
        break;
      }
      case BufferElementType::Single: {
        float v = 0;
        e.AsSingle(v);
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        text += "F:" + s;
        break;
      }
      case BufferElementType::Buffer:
        text += "[" + ElementsText(e.ObjectHolder() != nullptr ? e.ObjectHolder()->ShowBufferUnsafe() : nullptr) + "]";
        break;
      default:
        text += std::string(Shared::Buffer::ToString(e.Type()));
        break;
    }
  }
  return text;
}

inline Shared::Buffer::IMemoryBufferPool* SyncTestPool() {
  return Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance();
}

}  // namespace Testing
