#pragma once

// A replay sink that keeps every block it is given in memory, uncompressed:
// each block as written and all of them run together. No test framework
// here.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/tick/ILogWriter.h"

namespace Testing::Battle {

class MemoryLogWriter : public Shared::Battle::Common::ILogWriter {
 public:
  explicit MemoryLogWriter(bool fullState, std::string commit = "abc")
      : mCommit(std::move(commit)), mFullState(fullState) {}
  const std::string& CommitSHA() const override { return mCommit; }
  bool FullState() const override { return mFullState; }
  using ILogWriter::Write;
  void Write(const uint8_t* data, int32_t offset, int32_t count) override {
    Blocks.emplace_back(data + offset, data + offset + count);
    Content.insert(Content.end(), data + offset, data + offset + count);
  }
  void Close() override { ++Closes; }

  std::vector<std::vector<uint8_t>> Blocks;
  std::vector<uint8_t> Content;
  int32_t Closes = 0;

 private:
  std::string mCommit;
  bool mFullState;
};

}  // namespace Testing::Battle
