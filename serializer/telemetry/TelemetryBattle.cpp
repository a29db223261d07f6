/*
 * Gathers performance samples of one battle, derives statistics from them and carries them through
 * the serializer. Per-frame values are appended to three parallel lists, while memory samples
 * raise the peaks and drive an optional collection counter. PrepareData has to run before writing,
 * since it moves the counter's results into the fields that are serialized. The statistics work on
 * the decoded one-byte samples, so they are as coarse as the stored codes.
 */
#include "serializer/telemetry/TelemetryBattle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Telemetry::Telemetries {

namespace {

// Seconds to whole milliseconds, truncated; below 0 (or not a number) gives 0.
// The product is a 32-bit float, so 0.005 s is 5 ms.
uint32_t ToMilliseconds(float seconds) {
  const float ms = seconds * 1000.0f;
  // Written as a negation so that a value that is not a number, for which every comparison is
  // false, also ends here.
  if (!(ms > 0)) return 0;
  // Converting a float beyond the target's range is undefined, so large values are capped first.
  // As a float the bound is 4294967296.
  if (ms >= 4294967295.0f) return UINT32_MAX;
  return uint32_t(ms);
}

}  // namespace

TelemetryBattle::TelemetryBattle(std::unique_ptr<::Telemetry::BattleInfo> battleInfo,
                                 std::unique_ptr<::Telemetry::ClientInfo> clientInfo, bool collectVisualTickInfo,
                                 bool collectTimeScaleInfo, bool collectMemoryStats)
    : BattleInfo(std::move(battleInfo)), ClientInfo(std::move(clientInfo)) {
  mCollectVisualTickInfo = collectVisualTickInfo;
  mCollectTimeScaleInfo = collectTimeScaleInfo;
  // The counter exists only in a battle constructed with this flag. One made for reading has none,
  // so PrepareData leaves the figures it read untouched.
  if (collectMemoryStats) {
    ShouldCollectMemoryStats = true;
    mGCCounter = std::make_unique<GCCounter>();
    mGCCounter->Begin();
  }
}

void TelemetryBattle::AppendVisualTick(Shared::DeltaTime tickLength, float fps, float timeToCalculateFrame) {
  if (!mCollectVisualTickInfo) return;
  // Takes off what the previous frame was stored too long. Two frames of 20 ms are stored as 21,
  // leaving an error of 1, and then as 19, which together make 40 again.
  int64_t length = int64_t(tickLength.MilliSeconds()) - mVisualDTimeError;
  if (length < 0) length = 0;
  const SmallInt stored(length > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(length));
  mVisualTickDTimes.push_back(stored);
  // Negative when the frame was stored too short. A frame of 20000 ms is stored as 11634, and the
  // missing 8366 ms are added to the next frame's length.
  mVisualDTimeError = int32_t(stored.Value() - length);
  // The three lists grow together, so one index means the same frame in each of them.
  mFPS.push_back(SmallDecimal(fps));
  mTimesToCalculateFrame.push_back(SmallInt(ToMilliseconds(timeToCalculateFrame)));
}

void TelemetryBattle::AppendMemoryStats(int64_t used, int64_t reserved) {
  if (used > PeakUsedMemory) PeakUsedMemory = used;
  if (reserved > PeakReservedMemory) PeakReservedMemory = reserved;
  if (mGCCounter) mGCCounter->Tick();
}

void TelemetryBattle::PrepareData() {
  if (!mGCCounter) return;
  // The counter must end first, so that the count below comes from the frozen end counts.
  mGCCounter->End();
  // An invalid counter has dropped intervals, so its average is not taken over, but its count
  // still is. Without intervals a valid one gives -1.
  if (mGCCounter->Valid()) mGCAverageInterval = float(mGCCounter->GetAverageGCInterval(1));
  GCCount = mGCCounter->GetGCCount(1);
}

void TelemetryBattle::OnCounterChanged(std::string_view parameterName, int32_t delta) {
  CurrentMaxValue* counter = nullptr;
  if (parameterName == "Unit") counter = &unitsCount;
  else if (parameterName == "VDispatch") counter = &vDispatchesCount;
  else if (parameterName == "TDispatch") counter = &tDispatchesCount;
  else if (parameterName == "FDispatch") counter = &fDispatchesCount;
  else if (parameterName == "Trigger") counter = &triggersCount;
  else if (parameterName == "Status") counter = &statusesCount;
  else if (parameterName == "Passive") counter = &passiveAbilitiesCount;
  else if (parameterName == "Ability") counter = &abilitiesCount;
  // Added as unsigned numbers, because signed overflow is undefined while this wraps.
  if (counter) counter->SetCurrentValue(int32_t(uint32_t(counter->currentValue()) + uint32_t(delta)));
}

float TelemetryBattle::TotalFPSSeconds() const {
  double total = 0;
  for (const SmallDecimal& fps : mFPS) total += 1.0 / double(fps.Value());
  return float(total);
}

// The mean of the sampled rates, not frames divided by time: samples of 20 and 60 give 40,
// although those two frames together ran at 30 per second.
float TelemetryBattle::AverageFPS() const {
  if (mFPS.empty()) return 0;
  double sum = 0;
  for (const SmallDecimal& fps : mFPS) sum += fps.Value();
  return float(sum / double(mFPS.size()));
}

bool TelemetryBattle::GetVisualTickInfoAt(int32_t id, int32_t& length) const {
  if (id < 0 || size_t(id) >= mVisualTickDTimes.size()) return false;
  length = mVisualTickDTimes[size_t(id)].Value();
  return true;
}

bool TelemetryBattle::GetFPSAt(int32_t id, float& fps) const {
  if (id < 0 || size_t(id) >= mFPS.size()) return false;
  fps = mFPS[size_t(id)].Value();
  return true;
}

// Needs two passes, as the deviation is taken from the finished mean. Samples of 30 and 60 give a
// minimum of 30, a mean of 45 and a deviation of 15.
void TelemetryBattle::GetFPSStats(float& minimumFPS, float& meanFPS, float& standardDeviationFPS) const {
  minimumFPS = meanFPS = standardDeviationFPS = 0;
  if (mFPS.empty()) return;
  float minimum = std::numeric_limits<float>::max();
  for (const SmallDecimal& fps : mFPS) minimum = std::min(minimum, fps.Value());
  const float mean = AverageFPS();
  double squares = 0;
  for (const SmallDecimal& fps : mFPS) {
    const double d = double(mean) - fps.Value();
    squares += d * d;
  }
  minimumFPS = minimum;
  meanFPS = mean;
  standardDeviationFPS = float(std::sqrt(squares / double(mFPS.size())));
}

TimingHistogram TelemetryBattle::BuildTimingHistogram() const {
  TimingHistogram histogram;
  // A record read from outside may carry lists of different lengths.
  const size_t n = std::min(mFPS.size(), mTimesToCalculateFrame.size());
  // The stored times are whole milliseconds, and the histogram is fed seconds.
  for (size_t i = 0; i < n; ++i) histogram.AddSample(float(mTimesToCalculateFrame[i].Value()) / 1000.0f);
  return histogram;
}

std::string TelemetryBattle::GetTimingHistogram(bool markdown) const {
  std::string text;
  BuildTimingHistogram().FillStringBuilder(text, markdown);
  return text;
}

// Pools the frames of all battles, so a battle with more frames weighs more in the mean and the
// deviation. Null battles are skipped in every pass.
void TelemetryBattle::GetOverallStats(const std::vector<const TelemetryBattle*>& battles, float& meanFPS,
                                      float& minFPS, float& dispersionFPS, float& duration, float& peakUsedMemory,
                                      float& peakReservedMemory, float& minAverageGCInterval) {
  duration = 0;
  // Below any real figure, so that the first battle replaces them; without a battle they are
  // returned as they are.
  peakUsedMemory = peakReservedMemory = std::numeric_limits<float>::lowest();
  minAverageGCInterval = -1;
  int64_t n = 0;
  for (const TelemetryBattle* battle : battles) {
    if (!battle) continue;
    duration += battle->TotalFPSSeconds();
    peakUsedMemory = std::max(peakUsedMemory, float(battle->PeakUsedMemory));
    peakReservedMemory = std::max(peakReservedMemory, float(battle->PeakReservedMemory));
    const float interval = battle->mGCAverageInterval / 1000.0f;
    // Battles without a measured interval hold 0 or a negative value and do not take part in the
    // minimum.
    if (interval > 0 && (minAverageGCInterval < 0 || interval < minAverageGCInterval)) minAverageGCInterval = interval;
    n += battle->FPSCount();
  }
  meanFPS = minFPS = dispersionFPS = 0;
  // Guards the divisions below. Duration, peaks and the interval are already set by then, while
  // the three rate figures stay 0.
  if (n == 0) return;
  float minimum = std::numeric_limits<float>::max();
  double sum = 0;
  for (const TelemetryBattle* battle : battles) {
    if (!battle) continue;
    for (const SmallDecimal& fps : battle->mFPS) {
      minimum = std::min(minimum, fps.Value());
      sum += fps.Value();
    }
  }
  const double mean = sum / double(n);
  double squares = 0;
  for (const TelemetryBattle* battle : battles) {
    if (!battle) continue;
    for (const SmallDecimal& fps : battle->mFPS) squares += (mean - fps.Value()) * (mean - fps.Value());
  }
  minFPS = minimum;
  meanFPS = float(mean);
  // A standard deviation in frames per second, as the root is taken, not the variance.
  dispersionFPS = float(std::sqrt(squares / double(n)));
}

// One routine serves both directions, so the order of the calls is the wire format. Each flag goes
// ahead of its section, and on reading it already holds the incoming value when the branch tests
// it.
bool TelemetryBattle::DoSerialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(BattleInfo);
  // The call stands before "&& ok" so that the client info is still processed after the battle
  // info has failed.
  ok = dst.Add(ClientInfo) && ok;
  dst.Add(mCollectVisualTickInfo);
  if (mCollectVisualTickInfo) {
    Utils::AddLongList(dst, mVisualTickDTimes, SmallInt::FromRawData);
    Utils::AddLongList(dst, mFPS, SmallDecimal::FromRawData);
    Utils::AddLongList(dst, mTimesToCalculateFrame, SmallInt::FromRawData);
  } else if (dst.isReader()) {
    // An object that is read into may hold older samples, which would otherwise remain beside a
    // flag saying there are none.
    mVisualTickDTimes.clear();
    mFPS.clear();
    mTimesToCalculateFrame.clear();
  }
  dst.Add(mCollectTimeScaleInfo);
  if (mCollectTimeScaleInfo) Utils::AddLongList(dst, mTimescales, SmallInt::FromRawData);
  else if (dst.isReader()) mTimescales.clear();
  dst.Add(ShouldCollectMemoryStats);
  if (ShouldCollectMemoryStats) {
    dst.Add(PeakUsedMemory);
    dst.Add(PeakReservedMemory);
    dst.Add(mGCAverageInterval);
    dst.Add(GCCount);
  }
  // Only the peaks travel, in this fixed order; reading leaves the running counts as they were.
  for (CurrentMaxValue* counter : {&unitsCount, &vDispatchesCount, &tDispatchesCount, &fDispatchesCount,
                                   &triggersCount, &statusesCount, &passiveAbilitiesCount, &abilitiesCount})
    dst.Add(counter->maxValue);
  return ok;
}

std::optional<std::string> TelemetryBattle::InternalDataToString() const {
  std::string text = "mBattleInfo: ";
  // A missing info leaves its label with nothing after it, so the layout of the text stays the
  // same.
  if (BattleInfo) text += BattleInfo->ToString();
  text += ",\nmClientInfo: ";
  if (ClientInfo) text += ClientInfo->ToString();
  text += ",\nmCollectVisualTickInfo: ";
  text += mCollectVisualTickInfo ? "True" : "False";
  text += ",\n";
  if (mCollectVisualTickInfo) {
    text += "mVisualTickDTimes: " + CollectionToString(mVisualTickDTimes) + ",\n";
    text += "mFPS: " + CollectionToString(mFPS) + ",\n";
  }
  return text;
}

}  // namespace Telemetry::Telemetries
