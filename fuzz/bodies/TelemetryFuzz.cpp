/*
 * Reads arbitrary bytes as a telemetry record and checks that writing it is stable.
 * DeSerializeInput picks a record class with Make, reads the input into it, runs Inspect over it,
 * and writes it to a first buffer. That buffer is read into a fresh record and written again, and
 * Mismatch aborts if the two writes differ. SeedInputs builds sample records and emits them in
 * both input forms under the same class numbers.
 */
#include "fuzz/bodies/TelemetryFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "serializer/telemetry/TelemetryBattle.h"
#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/telemetry/TelemetryGeoNodes.h"
#include "serializer/telemetry/TelemetryStateTime.h"
#include "serializer/telemetry/TelemetryText.h"
#include "serializer/telemetry/TelemetryTransport.h"
#include "serializer/tools/ZlibInflate.h"

namespace Telemetry::Fuzz {

namespace {

using namespace Telemetry::Telemetries;

// Combined with the class number in the first byte: 0x83 is a compressed record of class 3, 0x03
// the same class uncompressed.
constexpr uint8_t COMPRESSED_FORM = 0x80;

// The numbers must agree with classOf in SeedInputs, or seeds would be read as another class.
std::unique_ptr<TelemetryData> Make(int32_t recordClass) {
  switch (recordClass) {
    case 0: return std::make_unique<TelemetryBattle>();
    case 1: return std::make_unique<TelemetryTransport>();
    case 2: return std::make_unique<TelemetryStateTime>();
    case 3: return std::make_unique<TelemetryGeoNodes>();
    default: return std::make_unique<TelemetryClientLog>();
  }
}

// Everything a reader of a record looks at.
void Inspect(const TelemetryData& record) {
  // Writes to a volatile must be kept by the compiler, so the results of these calls count as
  // used.
  volatile size_t sink = record.ToString().size();
  sink = sink + record.TagsString().size();
  if (const auto* battle = dynamic_cast<const TelemetryBattle*>(&record)) {
    float a = 0, b = 0, c = 0;
    battle->GetFPSStats(a, b, c);
    sink = sink + size_t(battle->TotalFPSSeconds() > 0) + battle->GetTimingHistogram(true).size();
    float mean = 0, minimum = 0, dispersion = 0, duration = 0, used = 0, reserved = 0, gc = 0;
    // The same record is passed twice so that the totals run over more than one entry.
    TelemetryBattle::GetOverallStats({battle, battle}, mean, minimum, dispersion, duration, used, reserved, gc);
  } else if (const auto* transport = dynamic_cast<const TelemetryTransport*>(&record)) {
    sink = sink + transport->PointList().size() + transport->TransportName().size();
  }
  (void)sink;
}

[[noreturn]] void Mismatch(int32_t recordClass) {
  std::fprintf(stderr, "telemetry record class %d does not write back the same after reading\n", recordClass);
  std::abort();
}

}  // namespace

bool DeSerializeInput(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  // The low three bits give 0 to 7 and the modulo folds 5, 6 and 7 onto classes 0, 1 and 2, so no
  // first byte is refused.
  const int32_t recordClass = int32_t(data[0] & 0x07) % RecordClassCount;
  const bool compressed = (data[0] & COMPRESSED_FORM) != 0;
  std::unique_ptr<TelemetryData> record = Make(recordClass);
  std::vector<uint8_t> first;
  try {
    if (compressed) {
      TelemetryFactory::DeSerialize(*record, data + 1, size - 1, MaxInflatedSize);
    } else {
      // DeSerialize takes compressed bytes, so the plain form is packed first and both forms go
      // through the same reader under the same size limit.
      const std::vector<uint8_t> packed = Serializer::Tools::GzipDeflate(data + 1, size - 1, 1);
      TelemetryFactory::DeSerialize(*record, packed.data(), packed.size(), MaxInflatedSize);
    }
    Inspect(*record);
    // This write, not the input, is the reference for the comparison, so an input that spells the
    // same record differently is not a mismatch. An exception up to here just means that the input
    // was refused.
    first = TelemetryFactory::SerializeUncompressed(*record);
  } catch (const std::exception&) {
    return false;
  }
  // What was written reads back and writes the same bytes again.
  std::unique_ptr<TelemetryData> again = Make(recordClass);
  std::vector<uint8_t> second;
  try {
    const std::vector<uint8_t> packed = Serializer::Tools::GzipDeflate(first, 1);
    // The inflated size is known here, so the limit is set one byte above it.
    TelemetryFactory::DeSerialize(*again, packed.data(), packed.size(), first.size() + 1);
    second = TelemetryFactory::SerializeUncompressed(*again);
  } catch (const std::exception&) {
    // Unlike the first read, a failure here aborts, because these bytes came from the serializer
    // itself.
    Mismatch(recordClass);
  }
  if (first != second) Mismatch(recordClass);
  return true;
}

std::vector<std::vector<uint8_t>> SeedInputs() {
  std::vector<std::unique_ptr<TelemetryData>> records;

  auto battle = std::make_unique<TelemetryBattle>(std::make_unique<BattleInfo>(3, "campaign_1_2"),
                                                  std::make_unique<ClientInfo>("Phone 7", 60, "eu-1"), true, true, false);
  battle->SetTag(TelemetryBattle::PERFORMANCE_MONITORING_TAG);
  // The first argument cycles through 14 to 22 and the second runs from 30 to 60 and starts over
  // at i = 31, so the ticks are not uniform.
  for (int i = 0; i < 40; ++i) battle->AppendVisualTick(Shared::DeltaTime(14 + i % 9), float(30 + i % 31), 0.002f * static_cast<float>(i % 30));
  battle->unitsCount.SetCurrentValue(12);
  battle->abilitiesCount.SetCurrentValue(40);
  records.push_back(std::move(battle));
  records.push_back(std::make_unique<TelemetryBattle>());

  auto transport = std::make_unique<TelemetryTransport>("rudp://relay", 1000);
  // Over the 12 steps the first three values rise while the last falls from 20000 to 16700.
  for (int i = 0; i < 12; ++i) transport->Step(20 + i, 80 + 7 * i, 150000 + 1000 * i, 20000 - 300 * i);
  transport->Finish(123456, 65432);
  records.push_back(std::move(transport));
  records.push_back(std::make_unique<TelemetryTransport>());

  records.push_back(std::make_unique<TelemetryStateTime>("Lobby", 12.5f));

  auto geo = std::make_unique<TelemetryGeoNodes>();
  geo->Lat = 48.1f;
  geo->Lon = 11.5f;
  geo->CountryCode = "DE";
  geo->IP = "203.0.113.7";
  geo->State = "chosen";
  // Set before AllNodes, whose second entry is a copy of it.
  geo->Result = GeoNode{2, "fra-1", 0.031f, "0.9"};
  geo->AllNodes = std::vector<GeoNode>{GeoNode{1, "ams-1", 0.045f, "0.7"}, geo->Result};
  records.push_back(std::move(geo));

  // The lines cover quotes and tabs, an empty line and a multi-byte UTF-8 character.
  records.push_back(std::make_unique<TelemetryClientLog>(
      "Log001.txt", std::vector<std::string>{"\"2020-01-01 00:00:00,000\" INFO:\t\t\"start\"", "", "\xE2\x82\xAC"}));
  records.push_back(std::make_unique<TelemetryClientLog>());

  // The inverse of Make; whatever is none of the first four classes counts as 4, as in Make's
  // default case.
  const auto classOf = [](const TelemetryData& r) -> uint8_t {
    if (dynamic_cast<const TelemetryBattle*>(&r)) return 0;
    if (dynamic_cast<const TelemetryTransport*>(&r)) return 1;
    if (dynamic_cast<const TelemetryStateTime*>(&r)) return 2;
    if (dynamic_cast<const TelemetryGeoNodes*>(&r)) return 3;
    return 4;
  };
  std::vector<std::vector<uint8_t>> seeds;
  // Two seeds come from each record, so the 8 records give 16, with the plain form ahead of the
  // compressed one.
  for (const auto& record : records) {
    std::vector<uint8_t> raw = {classOf(*record)};
    const std::vector<uint8_t> bytes = TelemetryFactory::SerializeUncompressed(*record);
    raw.insert(raw.end(), bytes.begin(), bytes.end());
    seeds.push_back(std::move(raw));
    std::vector<uint8_t> packed = {uint8_t(classOf(*record) | COMPRESSED_FORM)};
    const std::vector<uint8_t> gz = TelemetryFactory::Serialize(*record);
    packed.insert(packed.end(), gz.begin(), gz.end());
    seeds.push_back(std::move(packed));
  }
  return seeds;
}

}  // namespace Telemetry::Fuzz
