// The platform services against their peers in their fastest forms:
// - the analytics JSON writer on the fan-out's property dictionaries
//   (appending into a reused buffer) against RapidJSON's Writer over a
//   cleared StringBuffer, fed from the same dictionaries, and nlohmann-json's
//   dump of ordered objects prebuilt from them, the texts checked equal first;
// - the analytics action queue with 1, 4 and 8 producer threads and one
//   consumer against boost::lockfree::queue and moodycamel's queue (with
//   producer tokens), each value checked to arrive once;
// - a telemetry record's compressed base64 form (the sender's gzip of the
//   record's bytes and our base64) against zlib's deflate with a gzip
//   header and OpenSSL's EVP_EncodeBlock on the same bytes, both inflating
//   to the record's bytes.

#include <benchmark/benchmark.h>
#include <concurrentqueue.h>
#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <zlib.h>

#include <atomic>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <boost/lockfree/queue.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/services/analytics/ConcurrentQueue.h"
#include "client/services/analytics/ZubrixSerializer.h"
#include "client/services/statistics/StatisticsSender.h"
#include "core/text/Base64.h"
#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/telemetry/TelemetryStateTime.h"
#include "serializer/tools/ZlibInflate.h"

namespace {

using Services::Analytics::Properties;
using Services::Analytics::ZubrixSerializer;

// The dictionaries the fan-out sends, one of each event.
std::vector<Properties> FanOutDictionaries() {
  // The first battle_id is 2^53 + 1, which a double cannot hold: a writer going through double
  // would print ...992 and fail the text comparison. The quotes and the tab in "Act2" need
  // escaping, and error_message covers the empty text. The int64_t casts pick the 64-bit
  // alternative of the value, where a bare 3 is an int.
  return {
      Properties{{"placement", "rewarded_video_chest"}, {"ad_type", "rewarded_video"}, {"step", "ad_opened"},
                 {"result", "success"}, {"error_message", ""}},
      Properties{{"battle_id", int64_t(9007199254740993)}, {"mission", "Act1_Mission5"}, {"mission_type", "1"},
                 {"act_level", "normal"}, {"heroes_taken", 3}},
      Properties{{"battle_id", int64_t(123456789012)}, {"mission", "Act2 \"Bridge\"\tnight"},
                 {"player_result", "win"}, {"player_stars", 3}, {"end_type", "normal"}, {"time_in_battle", 187}},
      Properties{{"new_level", 17}},
      Properties{{"$serverUserCreateDate", int64_t(1700000000123)}},
      Properties{{"is_new", true}},
  };
}

// The fan-out's dictionaries hold texts, booleans and integers; each peer
// gets them from the dictionary itself, not from the writer's output, so the
// texts compared before timing are made independently.
template <class Text, class Boolean, class Signed, class Unsigned>
void VisitScalar(const Services::Analytics::Value& value, Text text, Boolean boolean, Signed whole, Unsigned natural) {
  // Exactly one of the four callbacks runs, chosen at compile time for each alternative the
  // variant can hold. Integers are widened to 64 bits, so a peer needs just one signed and one
  // unsigned form.
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>) {
          text(x);
        } else if constexpr (std::is_same_v<T, bool>) {
          // Has to be tested before the integers: std::is_integral_v is true for bool, which would
          // otherwise be written as 0 or 1 instead of false or true.
          boolean(x);
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char16_t> && std::is_signed_v<T>) {
          whole(int64_t(x));
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char16_t>) {
          natural(uint64_t(x));
        } else {
          // Reached by the remaining alternatives, char16_t included, which the branches above
          // shut out although it counts as integral. Throwing stops a new kind of value from being
          // compared in some accidental form.
          throw std::logic_error("a fan-out dictionary holds only texts, booleans and integers");
        }
      },
      value.V);
}

std::vector<nlohmann::ordered_json> AsNlohmann(const std::vector<Properties>& dicts) {
  std::vector<nlohmann::ordered_json> out;
  for (const Properties& p : dicts) {
    // The ordered form keeps keys in insertion order, which the text comparison depends on.
    // Starting from object() makes an empty dictionary dump as {} and not as null.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, value] : p.Entries()) {
      // Creates the key with a null that the chosen callback then overwrites. A key occurring
      // twice would thus appear once here but twice in RapidWrite, so the texts agree only for
      // dictionaries with distinct keys.
      auto& slot = j[key];
      VisitScalar(
          value, [&](const std::string& x) { slot = x; }, [&](bool x) { slot = x; }, [&](int64_t x) { slot = x; },
          [&](uint64_t x) { slot = x; });
    }
    out.push_back(std::move(j));
  }
  return out;
}

// Writes one complete root object, so the writer passed in must not have written one already.
// Lengths are passed along, which spares RapidJSON from measuring the strings.
void RapidWrite(const Properties& properties, rapidjson::Writer<rapidjson::StringBuffer>& w) {
  w.StartObject();
  for (const auto& [key, value] : properties.Entries()) {
    w.Key(key.c_str(), rapidjson::SizeType(key.size()));
    VisitScalar(
        value, [&](const std::string& x) { w.String(x.c_str(), rapidjson::SizeType(x.size())); },
        [&](bool x) { w.Bool(x); }, [&](int64_t x) { w.Int64(x); }, [&](uint64_t x) { w.Uint64(x); });
  }
  w.EndObject();
}

void BM_AnalyticsJson_Ours(benchmark::State& state) {
  const auto dicts = FanOutDictionaries();
  std::string out;
  // Far more than the longest of these dictionaries needs, so the appends in the loop do not grow
  // the buffer.
  out.reserve(4096);
  std::string all;
  // SerializeTo appends, so the texts of all dictionaries run together in one string and a single
  // comparison covers them.
  for (const auto& d : dicts) ZubrixSerializer::SerializeTo(d, all);
  std::string nl;
  for (const auto& j : AsNlohmann(dicts)) nl += j.dump();
  if (!BenchSupport::Check(state, all == nl, "the writer and nlohmann disagree")) return;
  BenchSupport::AllocationCount count(state, double(dicts.size()));
  for (auto _ : state) {
    for (const auto& d : dicts) {
      // Needed because SerializeTo appends; clearing keeps the reserved storage.
      out.clear();
      ZubrixSerializer::SerializeTo(d, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  // An item is one dictionary, not one pass: 1000 iterations over the six dictionaries count as
  // 6000 items.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dicts.size()));
}

void BM_AnalyticsJson_Nlohmann(benchmark::State& state) {
  // The objects are built before timing, so the loop measures dump() alone, including the new
  // string it returns each time.
  const auto objects = AsNlohmann(FanOutDictionaries());
  BenchSupport::AllocationCount count(state, double(objects.size()));
  for (auto _ : state) {
    for (const auto& j : objects) {
      std::string s = j.dump();
      benchmark::DoNotOptimize(s.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}

void BM_AnalyticsJson_RapidJson(benchmark::State& state) {
  const auto dicts = FanOutDictionaries();
  rapidjson::StringBuffer buffer;
  std::string all;
  for (const auto& d : dicts) {
    buffer.Clear();
    // A RapidJSON writer accepts one root value, so each dictionary gets a new one, while the
    // buffer keeps its memory through Clear().
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    RapidWrite(d, w);
    all += buffer.GetString();
  }
  std::string ours;
  for (const auto& d : dicts) ZubrixSerializer::SerializeTo(d, ours);
  if (!BenchSupport::Check(state, all == ours, "RapidJSON and the writer disagree")) return;
  BenchSupport::AllocationCount count(state, double(dicts.size()));
  for (auto _ : state) {
    for (const auto& d : dicts) {
      buffer.Clear();
      rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
      RapidWrite(d, w);
      benchmark::DoNotOptimize(buffer.GetString());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(dicts.size()));
}

// --- the action queue ---

constexpr uint64_t VALUES = 1 << 17;

// The calling thread is the consumer and the started threads the producers. push receives the
// producer's number along with the value, for queues that need something per producer; pop returns
// false when nothing was there and is then simply tried again.
template <class Push, class Pop>
bool RunQueue(int producers, Push push, Pop pop) {
  std::vector<std::thread> threads;
  // 1, 4 and 8 producers divide 131072 without remainder, giving 131072, 32768 and 16384 values
  // each. Another count should do so too, because the callers report VALUES items whatever was
  // really pushed.
  const uint64_t per = VALUES / uint64_t(producers);
  for (int p = 0; p < producers; ++p) {
    // p is captured by value, as the loop changes it while threads start. The rest is captured by
    // reference, which holds because the threads are joined before this function returns.
    threads.emplace_back([&, p] {
      // The producer's number sits above bit 40 and the running index below it: value 5 of
      // producer 3 is (3 << 40) | 5.
      for (uint64_t i = 0; i < per; ++i) push(p, (uint64_t(p) << 40) | i);
    });
  }
  std::vector<uint64_t> next(size_t(producers), 0);
  uint64_t got = 0;
  bool ordered = true;
  uint64_t v = 0;
  while (got < per * uint64_t(producers)) {
    if (pop(v)) {
      const size_t p = size_t(v >> 40);
      // Order is required within one producer only, as the threads interleave freely. When index 5
      // of producer 3 arrives, next[3] must be 5 and then becomes 6; a second 5 or an early 7
      // clears the flag for good.
      ordered = ordered && (v & ((uint64_t(1) << 40) - 1)) == next[p];
      ++next[p];
      ++got;
    }
  }
  for (auto& t : threads) t.join();
  return ordered;
}

void BM_ActionQueue_Ours(benchmark::State& state) {
  const int producers = int(state.range(0));
  // One queue serves all iterations. Each run takes out as many values as it put in, so the next
  // starts from an empty queue and its indexes from 0.
  Services::Analytics::ConcurrentQueue<uint64_t> q;
  bool ok = true;
  for (auto _ : state) {
    // RunQueue stands left of && so that it runs even after an earlier failure; the other way
    // round, a false ok would skip the work and the remaining iterations would time nothing.
    ok = RunQueue(
             producers, [&](int, uint64_t v) { q.Enqueue(v); }, [&](uint64_t& v) { return q.TryDequeue(v); }) &&
         ok;
  }
  BenchSupport::Check(state, ok, "a value was lost or came out of order");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(VALUES));
}

void BM_ActionQueue_Boost(benchmark::State& state) {
  const int producers = int(state.range(0));
  // Nodes for a whole run are set aside up front, so even if the consumer falls far behind, the
  // queue need not allocate more.
  boost::lockfree::queue<uint64_t> q(VALUES);
  bool ok = true;
  for (auto _ : state) {
    ok = RunQueue(
             producers, [&](int, uint64_t v) { while (!q.push(v)) {} }, [&](uint64_t& v) { return q.pop(v); }) &&
         ok;
  }
  BenchSupport::Check(state, ok, "a value was lost or came out of order");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(VALUES));
}

void BM_ActionQueue_Moodycamel(benchmark::State& state) {
  const int producers = int(state.range(0));
  moodycamel::ConcurrentQueue<uint64_t> q;
  std::vector<std::unique_ptr<moodycamel::ProducerToken>> tokens;
  // One token per producer thread, made before timing and reused by each run. They are declared
  // after the queue and so are destroyed before it.
  for (int p = 0; p < producers; ++p) tokens.push_back(std::make_unique<moodycamel::ProducerToken>(q));
  moodycamel::ConsumerToken consumer(q);
  bool ok = true;
  for (auto _ : state) {
    ok = RunQueue(
             producers, [&](int p, uint64_t v) { q.enqueue(*tokens[size_t(p)], v); },
             [&](uint64_t& v) { return q.try_dequeue(consumer, v); }) &&
         ok;
  }
  BenchSupport::Check(state, ok, "a value was lost or came out of order");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(VALUES));
}

// --- telemetry ---

std::shared_ptr<Telemetry::Telemetries::TelemetryStateTime> Record() {
  std::string state;
  // The factor 7919 shares no divisor with 1000, so the 200 numbers all differ: 0, 919, 838 and so
  // on. The text is the same in each run and mixes a repeated part with a varying one, which gives
  // the compressor real work.
  for (int i = 0; i < 200; ++i) state += "Lobby/Store/Offers:" + std::to_string(i * 7919 % 1000) + ";";
  return std::make_shared<Telemetry::Telemetries::TelemetryStateTime>(state, 42.5f);
}

std::vector<uint8_t> PeerGzip(const std::vector<uint8_t>& bytes, z_stream& z, std::vector<uint8_t>& out) {
  // Readies the stream for new input but keeps its memory and settings, so the peer does not pay
  // for deflateInit2 on each record.
  deflateReset(&z);
  // With room for the worst case, the single deflate call with Z_FINISH can complete the whole
  // stream.
  out.resize(deflateBound(&z, uLong(bytes.size())) + 32);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = uInt(bytes.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  // avail_out is what was left unused: of 1000 bytes with 700 left, 300 are kept.
  out.resize(out.size() - z.avail_out);
  return out;
}

void BM_Telemetry_Ours(benchmark::State& state) {
  auto record = Record();
  const std::vector<uint8_t> raw = Telemetry::TelemetryFactory::SerializeUncompressed(*record);
  std::vector<uint8_t> gz;
  // Undoes the base64 step so that the check sees the gzip bytes; inflating them must give the
  // uncompressed record.
  Shared::Text::Base64::Decode(
      Shared::Text::Base64::Encode(Services::Statistics::StatisticsSender::Serialize(*record)), gz);
  if (!BenchSupport::Check(state, Serializer::Tools::GzipInflate(gz.data(), gz.size(), 1 << 22) == raw,
                           "our telemetry does not inflate to the record")) {
    return;
  }
  for (auto _ : state) {
    std::string text = Shared::Text::Base64::Encode(Services::Statistics::StatisticsSender::Serialize(*record));
    benchmark::DoNotOptimize(text.data());
  }
  // The rate counts the record's uncompressed bytes, as the peer's does, so a difference in
  // compressed size does not shift the comparison.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
}

void BM_Telemetry_ZlibEvp(benchmark::State& state) {
  auto record = Record();
  // Zeroed because deflateInit2 reads the allocator fields; null there selects zlib's own
  // allocation.
  z_stream z{};
  // Level 6 with the largest window, 15 bits; adding 16 asks zlib for a gzip header and trailer in
  // place of its own format.
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out;
  std::vector<uint8_t> text;
  // Covers the same steps as our loop body: serialize the record, compress it, encode it. Its
  // buffers are shared between calls, so out and text hold the latest result.
  auto once = [&] {
    const std::vector<uint8_t> raw = Telemetry::TelemetryFactory::SerializeUncompressed(*record);
    PeerGzip(raw, z, out);
    // Base64 turns every started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // terminating zero: 100 bytes need 4 * 34 + 1 = 137. The returned count leaves the zero out,
    // here 136.
    text.resize(4 * ((out.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(text.data(), out.data(), int(out.size()));
    return std::pair<std::vector<uint8_t>, int>(raw, n);
  };
  const auto [raw, n] = once();
  std::vector<uint8_t> decoded;
  // Bounded by n and not by text.size(), which includes the terminating zero.
  Shared::Text::Base64::Decode(std::string_view(reinterpret_cast<const char*>(text.data()), size_t(n)), decoded);
  if (!BenchSupport::Check(state, Serializer::Tools::GzipInflate(decoded.data(), decoded.size(), 1 << 22) == raw,
                           "the peer's telemetry does not inflate to the record")) {
    // The stream owns memory from deflateInit2, so this early exit has to free it just as the
    // normal end does.
    deflateEnd(&z);
    return;
  }
  for (auto _ : state) {
    auto r = once();
    benchmark::DoNotOptimize(r.second);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  deflateEnd(&z);
}

BENCHMARK(BM_AnalyticsJson_Ours);
BENCHMARK(BM_AnalyticsJson_Nlohmann);
BENCHMARK(BM_AnalyticsJson_RapidJson);
// The argument is the number of producers, read through state.range(0). Wall time is used because
// most of the work happens in threads whose processor time the benchmark's own thread does not
// show.
BENCHMARK(BM_ActionQueue_Ours)->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionQueue_Boost)->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActionQueue_Moodycamel)->Arg(1)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
// The ratio table sets each benchmark against one peer: ours run a second
// time under another name for the second peer.
BENCHMARK(BM_AnalyticsJson_Ours)->Name("BM_AnalyticsJsonB_Ours");
// Needs the same arguments as the registration above, so that each of its rows has a Moodycamel
// row with the same producer count.
BENCHMARK(BM_ActionQueue_Ours)
    ->Name("BM_ActionQueueB_Ours")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Telemetry_Ours);
BENCHMARK(BM_Telemetry_ZlibEvp);

}  // namespace

// The ratios are of time, so 0.9 of the peer's rate becomes 1 / 0.9, about 1.11 times its time.
int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Platform services: analytics JSON, the action queue, telemetry",
                                     {
                                         {"AnalyticsJson_Ours", "AnalyticsJson_Nlohmann", 1.0},
                                         {"AnalyticsJsonB_Ours", "AnalyticsJson_RapidJson"},
                                         {"ActionQueue_Ours", "ActionQueue_Boost", 1.0},
                                         {"ActionQueueB_Ours", "ActionQueue_Moodycamel"},
                                         // At least 0.9 of the peer's rate.
                                         {"Telemetry_Ours", "Telemetry_ZlibEvp", 1.11},
                                     });
}
