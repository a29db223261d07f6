#pragma once

// Where replay bytes go: the tick records write themselves to it, the
// replay layer above gives the file and memory sinks.

#include <cstdint>
#include <string>
#include <vector>

namespace Shared::Battle::Common {

class ILogWriter {
 public:
  virtual ~ILogWriter() = default;
  virtual const std::string& CommitSHA() const = 0;
  virtual bool FullState() const = 0;
  virtual void Write(const uint8_t* data, int32_t offset, int32_t count) = 0;
  virtual void Close() = 0;
  void Write(const std::vector<uint8_t>& data) { Write(data.data(), 0, int32_t(data.size())); }
};

}  // namespace Shared::Battle::Common
