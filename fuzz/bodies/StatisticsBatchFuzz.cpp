/*
 * Puts the input beside a known good batch in a per-process temporary folder, loads it alone and
 * then through the queue, and checks what is left on disk. The folder outlives each call, so every
 * call clears it first. A broken check aborts the process here, and the return value only says
 * whether the input loaded.
 */
#include "fuzz/bodies/StatisticsBatchFuzz.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/services/statistics/StatisticsGate.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/IDataStructFactory.h"

namespace Services::Fuzz {

namespace fs = std::filesystem;
using Services::Statistics::StatisticsGate;

namespace {

std::vector<uint8_t> Records(std::vector<std::pair<std::string, std::string>> records) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  for (auto& [name, json] : records) {
    StatisticsGate::EventInfo info{name, json};
    info.Serialize(writer);
  }
  return writer.ToArray();
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One folder per process, removed when the process ends.
struct FuzzFolder {
  std::string Path;
  FuzzFolder() {
    // mkdtemp overwrites the X's in place, so Path then holds the real folder name.
    Path = (fs::temp_directory_path() / "statistics-batch-fuzz-XXXXXX").string();
    if (mkdtemp(Path.data()) == nullptr) std::abort();
  }
  ~FuzzFolder() {
    // The error_code form reports a failed removal without throwing, which inside a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
};

const std::string& Folder() {
  static const FuzzFolder folder;
  return folder.Path;
}

}  // namespace

std::vector<std::vector<uint8_t>> StatisticsBatchSeeds() {
  std::vector<uint8_t> cut = Records({{"ClientContainerEvent", "{\"eventType\":\"GameStarted\"}"}});
  // Dropping four bytes leaves the file ending inside its only record.
  cut.resize(cut.size() - 4);
  return {
      {},
      Records({{"ClientContainerEvent", "{\"eventType\":\"GameStarted\",\"eventData\":\"{}\"}"}}),
      Records({{"KafkaEvent", "{\"topic\":\"client_state\",\"key\":\"{}\",\"dataBase64\":\"H4sIAAAA\"}"},
               {"ClientContainerEvent", "{\"eventType\":\"LoginDay_1\"}"},
               {"Other", "\xc3\xa9"}}),
      cut,
  };
}

bool StatisticsBatchInput(const uint8_t* data, size_t size) {
  const std::string folder = Folder();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) fs::remove_all(e.path(), ec);
  const std::string good = folder + "/StatisticsEventsPart1.bytes";
  const std::string fuzzed = folder + "/StatisticsEventsPart2.bytes";
  const std::vector<uint8_t> goodBytes = Records({{"ClientContainerEvent", "{\"kept\":true}"}});
  {
    // Both streams close at the end of this block, so the bytes are flushed before Load opens the
    // file.
    std::ofstream out(good, std::ios::binary);
    out.write(reinterpret_cast<const char*>(goodBytes.data()), std::streamsize(goodBytes.size()));
    std::ofstream f(fuzzed, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  auto batch = StatisticsGate::EventsBatch::Load(fuzzed);
  const bool loaded = batch != nullptr;
  if (loaded && batch->SavedSize() != int32_t(size)) std::abort();
  // Dropped before the queue loads the same file, so the two do not hold it together.
  batch.reset();
  auto queue = StatisticsGate::EventQueuePersistent::Load(folder, StatisticsGate::batchSize);
  // Nothing else is touched: the good file stays as it was, the fuzzed one
  // stays exactly when it loaded.
  if (ReadAll(good) != goodBytes) std::abort();
  if (fs::exists(fuzzed) != loaded) std::abort();
  // The queue must open the input's batch if it loaded, or fall back to Part1 if it did not.
  if (queue->OpenBatch().Path() != (loaded ? fuzzed : good)) std::abort();
  return loaded;
}

}  // namespace Services::Fuzz
