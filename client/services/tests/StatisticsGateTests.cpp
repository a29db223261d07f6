// The statistics sender's records, the gate's batch files (naming, loading,
// the bounds) and its sending side against the collector double.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "client/app/account/HttpClient.h"
#include "client/services/statistics/StatisticsGate.h"
#include "client/services/statistics/StatisticsSender.h"
#include "client/services/tests/ServicesTestRig.h"
#include "core/text/Base64.h"
#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/telemetry/TelemetryKey.h"
#include "serializer/telemetry/TelemetryStateTime.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/LogCapture.h"
#include "testing/services/CollectorDouble.h"

namespace {

namespace fs = std::filesystem;
using Services::Statistics::ClientContainerEvent;
using Services::Statistics::KafkaEvent;
using Services::Statistics::StatisticExtraDataFlags;
using Services::Statistics::StatisticsGate;
using Services::Statistics::StatisticsSender;
using Batch = StatisticsGate::EventsBatch;
using Queue = StatisticsGate::EventQueuePersistent;

// For n = 7 this gives StatisticsEventsPart7.bytes in the folder. The tests compare it as a string
// with the gate's own paths, so both must spell the folder the same way.
std::string PartPath(const std::string& folder, int64_t n) {
  return (fs::path(folder) / ("StatisticsEventsPart" + std::to_string(n) + ".bytes")).string();
}

// Writes through the gate's own batch class, so the file has exactly the format that Queue::Load
// reads. The records keep the order given.
void WriteBatch(const std::string& path, const std::vector<std::pair<std::string, std::string>>& records) {
  Batch batch(path);
  for (const auto& [name, json] : records) batch.Add(StatisticsGate::EventInfo{name, json});
  batch.Save();
}

// A directory iterator has no fixed order, so the names are sorted to compare with a list. The
// order is that of text: Part10 would come before Part2. Subfolders are listed too, and a folder
// that doesn't exist throws.
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The whole text is compared, so moving a field, adding a space or changing the escaping fails
// here even though the JSON would still parse to the same values.
TEST(StatisticsRecords, ClientContainerEventInFieldOrderWithoutSpaces) {
  ClientContainerEvent e;
  e.eventType = "GameStarted";
  e.eventVersion = 201806221640;
  e.eventData = "{}";
  e.eventTimestamp = 1700000000;
  e.uuid = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
  e.playerId = 77;
  // The quotes in the name must come out escaped, or the record would stop being valid JSON.
  e.deviceName = "Pixel \"7\"";
  e.deviceType = "Android";
  EXPECT_EQ(e.ToJson(),
            "{\"eventType\":\"GameStarted\",\"eventVersion\":201806221640,\"eventData\":\"{}\","
            "\"eventTimestamp\":1700000000,\"uuid\":\"0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d\",\"playerId\":77,"
            "\"deviceName\":\"Pixel \\\"7\\\"\",\"deviceType\":\"Android\"}");
  // The key is itself JSON text with line breaks; inside the record they become \n escapes and its
  // quotes are escaped, so it stays one string value.
  KafkaEvent k{"prefix_state", "{\n\"type\": 1\n}", "H4sI"};
  EXPECT_EQ(k.ToJson(), "{\"topic\":\"prefix_state\",\"key\":\"{\\n\\\"type\\\": 1\\n}\",\"dataBase64\":\"H4sI\"}");
}

TEST(StatisticsRecords, SenderStampsTheEventAndHandsItsJsonToTheGate) {
  ServicesTest::Rig rig;
  StatisticsGate::Create();
  // The player id comes from this callback. The first event asks for it by flag and gets 4242; the
  // second passes None and keeps 0.
  StatisticsSender sender([] { return int64_t(4242); });
  ClientContainerEvent withId;
  withId.eventType = "A";
  withId.eventData = "{\"missionId\":\"m\"}";
  sender.Send(withId, StatisticExtraDataFlags::PlayerId | StatisticExtraDataFlags::SessionOrderId);
  // Waiting for the count before the next Send fixes the order of the two records, which the
  // checks by index below rely on.
  ASSERT_TRUE(ServicesTest::WaitUntil([] { return StatisticsGate::Instance()->Received() == 1; }));
  ClientContainerEvent without;
  without.eventType = "B";
  sender.Send(without, StatisticExtraDataFlags::None);
  ASSERT_TRUE(ServicesTest::WaitUntil([] { return StatisticsGate::Instance()->Received() == 2; }));
  // The records received so far reach the open batch only through this call, so it must come
  // before Events() is read.
  StatisticsGate::Instance()->Queue().SaveRecords();
  const auto& events = StatisticsGate::Instance()->Queue().OpenBatch().Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Name, "ClientContainerEvent");
  const auto first = nlohmann::json::parse(events[0].Json);
  const auto second = nlohmann::json::parse(events[1].Json);
  EXPECT_EQ(first["playerId"], 4242);
  EXPECT_EQ(second["playerId"], 0);
  EXPECT_EQ(first["eventData"], "{\"missionId\":\"m\"}");
  const std::string uuid = first["uuid"];
  // 32 lowercase hex digits and 4 hyphens, at positions 8, 13, 18 and 23, make the 36 characters.
  ASSERT_EQ(uuid.size(), 36u);
  for (size_t i = 0; i < uuid.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(uuid[i], '-');
    } else {
      EXPECT_TRUE((uuid[i] >= '0' && uuid[i] <= '9') || (uuid[i] >= 'a' && uuid[i] <= 'f')) << uuid;
    }
  }
  // Neither event set an id, so the sender must make a fresh one for each.
  EXPECT_NE(first["uuid"], second["uuid"]);
  // The bound is a moment in September 2020 in Unix seconds: it catches a stamp left at zero
  // without tying the test to a clock.
  EXPECT_GT(first["eventTimestamp"].get<int64_t>(), 1600000000);
  EXPECT_EQ(first["deviceType"], "LinuxPlayer");
  // The JSON keys come in field order.
  EXPECT_EQ(events[0].Json.rfind("{\"eventType\":\"A\",\"eventVersion\":0,\"eventData\":", 0), 0u);
}

TEST(StatisticsRecords, TelemetryGoesAsTheBase64OfTheGzipOfItsBytes) {
  ServicesTest::Rig rig;
  // The topic is this prefix followed by the record's own name: "client_" and "state" give
  // "client_state" below. The rig puts the configuration back to its defaults, so the prefix
  // doesn't reach other tests.
  Client::YALGameConfig::Data().telemetryPrefix = "client_";
  StatisticsGate::Create();
  StatisticsSender sender([] { return int64_t(1); });
  auto record = std::make_shared<Telemetry::Telemetries::TelemetryStateTime>("Lobby", 12.5f);
  auto key = std::make_shared<Telemetry::POHTelemetryKey>(Shared::DateTime(2024, 1, 2, 3, 4, 5, 0, Shared::DateTimeKind::Utc));
  key->PlayerId = 9;
  sender.SendTelemetry(key, record);
  ASSERT_TRUE(ServicesTest::WaitUntil([] { return StatisticsGate::Instance()->Received() == 1; }));
  StatisticsGate::Instance()->Queue().SaveRecords();
  const auto& e = StatisticsGate::Instance()->Queue().OpenBatch().Events().at(0);
  EXPECT_EQ(e.Name, "KafkaEvent");
  const auto json = nlohmann::json::parse(e.Json);
  EXPECT_EQ(json["topic"], "client_state");
  EXPECT_EQ(json["key"], key->SerializeToString());
  // A gzip stream has a 10-byte header and an 8-byte trailer, hence the floor of 18 bytes below.
  // It is an ASSERT so that the indexing after it can't run past a short buffer.
  std::vector<uint8_t> gz;
  ASSERT_TRUE(Shared::Text::Base64::Decode(json["dataBase64"].get<std::string>(), gz));
  // RFC 1952: the magic bytes, deflate, and the record's own bytes inside.
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz[0], 0x1f);
  EXPECT_EQ(gz[1], 0x8b);
  EXPECT_EQ(gz[2], 8);
  // The inflated bytes are compared, not the compressed ones, so another compression level would
  // still pass.
  EXPECT_EQ(Serializer::Tools::GzipInflate(gz.data(), gz.size(), 1 << 20),
            Telemetry::TelemetryFactory::SerializeUncompressed(*record));
}

TEST(StatisticsGateFiles, AnEmptyFolderGivesOpenBatchOneAndNoFile) {
  ServicesTest::Rig rig;
  StatisticsGate::Create();
  StatisticsGate& gate = *StatisticsGate::Instance();
  const std::string folder = rig.DataFolder() + "/StatisticsEvents";
  EXPECT_EQ(gate.PathToStorage(), folder);
  EXPECT_TRUE(fs::is_directory(folder));
  // The open batch already has its path and number while the folder is still empty: its file
  // appears only once there are records to save.
  EXPECT_EQ(gate.Queue().OpenBatch().Path(), PartPath(folder, 1));
  EXPECT_EQ(gate.Queue().BatchIndex(), 1);
  EXPECT_TRUE(Files(folder).empty());
  // A gate starts paused and stays so until Initialize gets both a URL and a key.
  EXPECT_TRUE(gate.Paused());
}

TEST(StatisticsGateFiles, StartUpKeepsTheHighestOpenQueuesTheRestAndDeletesWhatDoesNotRead) {
  ServicesTest::Rig rig;
  const std::string folder = rig.Dir().MakeFolder("batches");
  // Written out of number order on purpose: 7 must become the open batch because of its number,
  // not because it was written last.
  WriteBatch(PartPath(folder, 3), {{"ClientContainerEvent", "{\"n\":3}"}});
  WriteBatch(PartPath(folder, 7), {{"ClientContainerEvent", "{\"n\":7}"}});
  WriteBatch(PartPath(folder, 5), {{"KafkaEvent", "{\"n\":5}"}});
  // A zero-byte batch loads empty; a cut one and foreign names go.
  std::ofstream(PartPath(folder, 2)).close();
  // Part 9 has the highest number but gets cut below. It must neither become the open batch nor
  // raise the index, which stays at 7.
  WriteBatch(PartPath(folder, 9), {{"ClientContainerEvent", "{\"cut\":true}"}});
  // Three bytes less leave the last record unfinished, so the load fails and the file is deleted.
  fs::resize_file(PartPath(folder, 9), fs::file_size(PartPath(folder, 9)) - 3);
  std::ofstream(folder + "/StatisticsEventsPartx.bytes") << "x";
  std::ofstream(folder + "/other.txt") << "x";
  std::ofstream(folder + "/StatisticsEventsPart4.txt") << "x";
  // Even a folder under a batch's name is gone after the load: the expected listing has no Part6.
  fs::create_directories(folder + "/StatisticsEventsPart6.bytes");
  Testing::LogCapture log;
  // The second argument is the size at which a batch closes; 80000 is far above these small
  // records, so none closes through it.
  auto queue = Queue::Load(folder, 80000);
  EXPECT_EQ(Files(folder), (std::vector<std::string>{"StatisticsEventsPart2.bytes", "StatisticsEventsPart3.bytes",
                                                     "StatisticsEventsPart5.bytes", "StatisticsEventsPart7.bytes"}));
  EXPECT_EQ(queue->OpenBatch().Path(), PartPath(folder, 7));
  EXPECT_EQ(queue->OpenBatch().Events().at(0).Json, "{\"n\":7}");
  EXPECT_EQ(queue->BatchIndex(), 7);
  const auto queued = queue->QueuedPaths();
  // Parts 2, 3 and 5. The open batch, 7, is not counted among the queued ones.
  ASSERT_EQ(queued.size(), 3u);
  // Listing order is the file system's: 3 and 5 keep theirs around 2.
  std::vector<std::string> ours(queued.begin(), queued.end());
  EXPECT_NE(std::find(ours.begin(), ours.end(), PartPath(folder, 2)), ours.end());
  EXPECT_LT(std::find(ours.begin(), ours.end(), PartPath(folder, 3)), std::find(ours.begin(), ours.end(), PartPath(folder, 5)));
  bool logged = false;
  // rfind with position 0 tests for a prefix, so the exception's own text after the colon may
  // vary.
  for (const auto& t : log.Texts()) logged = logged || t.rfind("StatisticsGate load batch exception:", 0) == 0;
  EXPECT_TRUE(logged);
  // The next new batch is number 8.
  // The next new batch is number 8: the three queued go first, then the
  // open one, which a new open batch replaces.
  for (int i = 0; i < 3; ++i) EXPECT_NE(queue->SaveAndDequeueBatch(), nullptr);
  // With the queue empty, the open batch itself is handed out, and an empty one with the next
  // number takes its place.
  auto seven = queue->SaveAndDequeueBatch();
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->Path(), PartPath(folder, 7));
  EXPECT_EQ(queue->OpenBatch().Path(), PartPath(folder, 8));
  // Batch 8 has no records, so there is nothing to hand out; null is the normal answer for an
  // empty queue, not an error.
  EXPECT_EQ(queue->SaveAndDequeueBatch(), nullptr);
}

TEST(StatisticsGateFiles, BatchesCloseAtTheSizeAndAtMostFiftyAreKept) {
  ServicesTest::Rig rig;
  const std::string folder = rig.Dir().MakeFolder("bounded");
  auto queue = Queue::Load(folder, 100);
  // 120 characters are over the limit of 100 by themselves, so each record closes the batch it
  // enters.
  const std::string json(120, 'x');
  for (int i = 0; i < 60; ++i) queue->AddEvent(StatisticsGate::EventInfo{"ClientContainerEvent", json});
  Testing::LogCapture log;
  queue->SaveRecords();
  // Each record fills a batch: 60 closed, the 10 oldest deleted.
  EXPECT_EQ(queue->QueuedBatches(), 50);
  // Only the 50 queued batches have files; the new open batch is empty and has none.
  EXPECT_EQ(Files(folder).size(), 50u);
  // Numbers start at 1 in an empty folder, so the 60 batches are parts 1 to 60. Dropping the ten
  // oldest removes 1 to 10 and leaves 11 to 60.
  EXPECT_FALSE(fs::exists(PartPath(folder, 10)));
  EXPECT_TRUE(fs::exists(PartPath(folder, 11)));
  // A 51st returned batch is deleted with the warning.
  auto batch = std::make_unique<Batch>(PartPath(folder, 999));
  batch->Add(StatisticsGate::EventInfo{"KafkaEvent", "{}"});
  batch->Save();
  // The queue is already full, so the batch being returned is the one dropped, together with the
  // file just saved. A failed send can therefore lose its batch when 50 others are waiting.
  queue->ReturnBatch(std::move(batch));
  EXPECT_FALSE(fs::exists(PartPath(folder, 999)));
  EXPECT_EQ(log.Texts().back(), "Too many events batches, deleating old batch!");
}

TEST(StatisticsGateFiles, TheBodyListsEachKindInBatchOrderAsStrings) {
  // An empty path is enough here, since this batch is never saved.
  Batch batch("");
  batch.Add(StatisticsGate::EventInfo{"ClientContainerEvent", "{\"a\":1}"});
  batch.Add(StatisticsGate::EventInfo{"KafkaEvent", "{\"k\":\"v\"}"});
  // A record of any other kind is left out of the body without an error. KafkaEvent comes first in
  // the body although a ClientContainerEvent was added before it: the kinds have a fixed order,
  // and only records within a kind follow the batch.
  batch.Add(StatisticsGate::EventInfo{"Other", "{}"});
  batch.Add(StatisticsGate::EventInfo{"ClientContainerEvent", "{\"a\":2}"});
  EXPECT_EQ(batch.ArvToJson(),
            "{\"eventList\":{\"KafkaEvent\":[\"{\\\"k\\\":\\\"v\\\"}\"],"
            "\"ClientContainerEvent\":[\"{\\\"a\\\":1}\",\"{\\\"a\\\":2}\"]}}");
  // The body is returned by reference to a string the batch keeps, so two calls give the same
  // address. The Add below must still show up in the next body, or a batch would be sent without
  // its latest records.
  const std::string* kept = &batch.ArvToJson();
  EXPECT_EQ(kept, &batch.ArvToJson());
  batch.Add(StatisticsGate::EventInfo{"KafkaEvent", "{}"});
  EXPECT_NE(batch.ArvToJson().find("[\"{\\\"k\\\":\\\"v\\\"}\",\"{}\"]"), std::string::npos);
}

TEST(StatisticsGateSending, InitializePausesWithoutUrlOrKeyAndSendsTheKeyInBase64) {
  ServicesTest::Rig rig;
  // Initialize before Create must simply return, so start-up code may call it without a gate.
  StatisticsGate::Initialize("http://x", "k");  // no gate yet: nothing
  StatisticsGate::Create();
  StatisticsGate::Initialize("http://127.0.0.1:1/bulk", "");
  EXPECT_TRUE(StatisticsGate::Instance()->Paused());
  EXPECT_EQ(StatisticsGate::Instance()->HeaderCount(), 0u);
  StatisticsGate::Initialize("", "key");
  EXPECT_TRUE(StatisticsGate::Instance()->Paused());
  // After two incomplete calls there is exactly one header: the earlier attempts left none behind.
  StatisticsGate::Initialize("http://127.0.0.1:1/bulk", "key");
  EXPECT_FALSE(StatisticsGate::Instance()->Paused());
  EXPECT_EQ(StatisticsGate::Instance()->HeaderCount(), 1u);
}

TEST(StatisticsGateSending, TheOldestBatchGoesEveryTenSecondsAndWaitsOnDiskWhileRefused) {
  ServicesTest::Rig rig;
  Testing::Services::CollectorDouble collector("secret-api-key");
  Testing::LogCapture log;
  StatisticsGate::Create();
  StatisticsGate& gate = *StatisticsGate::Instance();
  StatisticsGate::Initialize(collector.BulkUrl(), "secret-api-key");
  StatisticsGate::Event("ClientContainerEvent", "{\"n\":1}");
  StatisticsGate::Event("KafkaEvent", "{\"n\":2}");
  // Only the first request is answered with 503; the one after it gets the collector's usual
  // answer.
  collector.ScriptBulk({503});
  // Nothing before the timer's first period.
  rig.Frames(95);
  EXPECT_EQ(collector.Count("/bulk"), 0u);
  // The request count alone is not enough: the gate's thread still has to put the batch back after
  // the answer, so the test also waits for Sending to end before it looks at the files.
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/bulk") == 1 && !gate.Sending(); }, 2));
  // Refused: the batch is back in the queue and its file stays.
  const std::string folder = *gate.PathToStorage();
  EXPECT_EQ(Files(folder).size(), 1u);
  // The retry waits for the next period rather than following the refusal at once, hence the
  // longer limit of 20 virtual seconds.
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/bulk") == 2 && !gate.Sending(); }, 20));
  const auto journal = collector.Journal("/bulk");
  EXPECT_TRUE(journal[1].Authorized);
  // The refused batch goes again unchanged, so no record is lost or doubled between the two tries.
  EXPECT_EQ(journal[0].Body, journal[1].Body);
  EXPECT_EQ(journal[1].Body,
            "{\"eventList\":{\"KafkaEvent\":[\"{\\\"n\\\":2}\"],\"ClientContainerEvent\":[\"{\\\"n\\\":1}\"]}}");
  // Taken: the file is gone.
  EXPECT_TRUE(Files(folder).empty());
  // The key and its header never reach a log line.
  const std::string header = Shared::Text::Base64::Encode(reinterpret_cast<const uint8_t*>("secret-api-key"), 14);
  // Both forms are looked for, the plain key and its Base64, since the encoded one gives the key
  // away just as well. The 14 above is the key's length without the closing null.
  for (const auto& t : log.Texts()) {
    EXPECT_EQ(t.find("secret-api-key"), std::string::npos) << t;
    EXPECT_EQ(t.find(header), std::string::npos) << t;
  }
}

TEST(StatisticsGateSending, AWrongKeyIsRefusedAndAPausedGateOnlySaves) {
  ServicesTest::Rig rig;
  Testing::Services::CollectorDouble collector("right");
  StatisticsGate::Create();
  StatisticsGate& gate = *StatisticsGate::Instance();
  StatisticsGate::Event("ClientContainerEvent", "{}");
  // 110 frames are 11 s, enough to pass one period while the gate is still paused.
  rig.Frames(110);
  // Paused: saved to its file (by the gate's thread, woken by the timer),
  // nothing sent.
  EXPECT_TRUE(ServicesTest::WaitUntil([&] { return Files(*gate.PathToStorage()).size() == 1u && !gate.Sending(); }));
  EXPECT_EQ(collector.Count("/bulk"), 0u);
  EXPECT_EQ(Files(*gate.PathToStorage()).size(), 1u);
  // Both values are given, so the gate leaves its pause; whether the key is right only shows in
  // the collector's answer.
  StatisticsGate::Initialize(collector.BulkUrl(), "wrong");
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/bulk") == 1 && !gate.Sending(); }, 12));
  EXPECT_FALSE(collector.Journal("/bulk")[0].Authorized);
  // A refusal for the key is treated like any other: the batch stays on disk for a later try.
  EXPECT_EQ(Files(*gate.PathToStorage()).size(), 1u);
}

TEST(StatisticsGateSending, WithoutADataFolderBatchesStayInMemoryAndNoFileIsTouched) {
  // False leaves the persistent data path unset, which is why PathToStorage has no value below.
  ServicesTest::Rig rig(false);
  Testing::Services::CollectorDouble collector("k");
  StatisticsGate::Create();
  StatisticsGate& gate = *StatisticsGate::Instance();
  EXPECT_FALSE(gate.PathToStorage().has_value());
  StatisticsGate::Initialize(collector.BulkUrl(), "k");
  StatisticsGate::Event("ClientContainerEvent", "{\"mem\":1}");
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/bulk") == 1 && !gate.Sending(); }, 12));
  EXPECT_NE(collector.Journal("/bulk")[0].Body.find("mem"), std::string::npos);
  // The whole temporary folder is checked, so a file written beside the usual place would be found
  // as well.
  EXPECT_TRUE(fs::is_empty(rig.Dir().Root()));
}

// The upload runs on the gate's own thread: while the collector holds an
// answer the frames go on, records come from other threads, and destroying
// the gate ends the stalled request at once with its batch kept on disk,
// which the next gate over the folder sends.
TEST(StatisticsGateSending, AStalledUploadHoldsNoFrameAndItsBatchOutlivesTheGate) {
  ServicesTest::Rig rig;
  Testing::Services::CollectorDouble collector("k");
  // A scripted 0 is no status: the collector holds the request without answering until the stalls
  // are released.
  collector.ScriptBulk({0});
  StatisticsGate::Create();
  StatisticsGate& gate = *StatisticsGate::Instance();
  const std::string folder = *gate.PathToStorage();
  StatisticsGate::Initialize(collector.BulkUrl(), "k");
  StatisticsGate::Event("ClientContainerEvent", "{\"held\":1}");
  // The collector journals a request once it answers: the held one shows
  // as the gate's pass under way.
  ASSERT_TRUE(rig.RunUntil([&] { return gate.Sending(); }, 12));
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([t] {
      for (int i = 0; i < 25; ++i) StatisticsGate::Event("KafkaEvent", "{\"t\":" + std::to_string(t) + "}");
    });
  }
  // These frames run while the upload hangs and four threads add records; if the upload ran in the
  // frame, the loop would stop here.
  rig.Frames(20);
  for (auto& s : senders) s.join();
  // The held record and 4 threads of 25 make 101. The threads are joined first, so every Event
  // call has returned before the count is read.
  EXPECT_EQ(gate.Received(), 101);
  EXPECT_TRUE(gate.Sending());
  EXPECT_EQ(collector.Count("/bulk"), 0u);
  // The held request is ended at once, not after the collector's 20 s.
  const auto before = std::chrono::steady_clock::now();
  StatisticsGate::Destroy();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  // Released only after the timing check, so that Destroy alone must have ended the request.
  collector.ReleaseStalls();
  // The held batch and the records that came since are on disk.
  EXPECT_FALSE(Files(folder).empty());

  // A new gate over the same folder loads what the first left, but it starts paused again and
  // needs its own Initialize.
  StatisticsGate::Create();
  StatisticsGate::Initialize(collector.BulkUrl(), "k");
  // One batch goes per ten-second period, so the leftovers need several; an empty folder shows
  // that all of them were taken.
  ASSERT_TRUE(rig.RunUntil([&] { return collector.Count("/bulk") >= 3 && Files(folder).empty(); }, 30));
  std::string sent;
  for (const auto& request : collector.Journal("/bulk")) sent += request.Body;
  EXPECT_NE(sent.find("held"), std::string::npos);
  // Records travel as strings inside the body, so their quotes carry a backslash and the search
  // text must have it too.
  EXPECT_NE(sent.find("\\\"t\\\":3"), std::string::npos);
}

}  // namespace
