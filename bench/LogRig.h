#pragma once

// Both sides of the log pairs: a spdlog formatter giving the line our file
// formatter writes (the quoted UTC time, the severity in capitals, ":" and
// two tabs, the quoted message), a sink that keeps what it is given, and the
// check that one message comes out of both as the same line.

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "log/Log.h"
#include "log/LogMessage.h"
#include "log/buffer/BytesBuffer.h"
#include "log/buffer/LogFormatters.h"

namespace BenchSupport {

// The severity as our lines spell it ("INFO"), where %l gives "info".
class UpperLevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    const spdlog::string_view_t name = spdlog::level::to_string_view(msg.level);
    for (const char c : name) dest.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
  }
  std::unique_ptr<spdlog::custom_flag_formatter> clone() const override {
    return std::make_unique<UpperLevelFlag>();
  }
};

inline std::unique_ptr<spdlog::formatter> FileLineFormatter() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc);
  formatter->add_flag<UpperLevelFlag>('*').set_pattern("\"%Y-%m-%d %H:%M:%S,%e\" %*:\t\t\"%v\"");
  return formatter;
}

// Keeps every formatted line.
class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    lines.append(formatted.data(), formatted.size());
  }
  void flush_() override {}
};

// A line with the digits of its leading time masked, so that two lines of
// different moments compare equal.
inline std::string MaskTime(std::string line) {
  for (size_t i = 0; i < line.size() && i < 25; ++i) {
    if (line[i] >= '0' && line[i] <= '9') line[i] = '#';
  }
  return line;
}

// What our file formatter and spdlog through FileLineFormatter make of the
// benchmarks' message ("value {0} host {1}" of 7 and "battle-server-01"),
// times masked.
inline std::string OurFileLine() {
  LogConsumers::BytesBuffer buffer(std::make_unique<LogConsumers::FileLogFormatter>());
  const std::string host = "battle-server-01";
  const int value = 7;
  const Shared::LogArgPack<int, std::string> args(value, host);
  JsonFactory::IJsonObject* message = Shared::LogMessageBuilder::Build(
      Shared::Log::Severity::INFO, Shared::Log::Severity::ERROR, "value {0} host {1}", args.Span());
  buffer.Write(Shared::Log::MessageData(message));
  message->Free();
  std::string line;
  auto segments = buffer.GetEnumerator();
  while (segments.MoveNext()) {
    line.append(reinterpret_cast<const char*>(segments.Current().Data()), size_t(segments.Current().Count));
  }
  return MaskTime(line);
}
inline std::string SpdlogFileLine() {
  auto sink = std::make_shared<LineSink>();
  spdlog::logger logger("check", sink);
  logger.set_formatter(FileLineFormatter());
  logger.info("value {} host {}", 7, std::string("battle-server-01"));
  return MaskTime(sink->lines);
}
inline bool SameFileLines() {
  static const bool same = OurFileLine() == SpdlogFileLine();
  return same;
}

// How many lines of the file at `path` carry the benchmarks' message, once
// `expected` of them are there or `limit` has passed (a writer on another
// thread may still be at it).
inline int64_t MessageLinesOf(const std::string& path, int64_t expected,
                              std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const std::string mark = "host battle-server-01\"";
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int64_t count = 0;
  for (;;) {
    count = 0;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      std::string text;
      char chunk[1 << 16];
      size_t n = 0;
      while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
      std::fclose(file);
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + mark.size())) ++count;
    }
    if (count >= expected || std::chrono::steady_clock::now() > deadline) return count;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace BenchSupport

// A logging benchmark on one thread and on four, five repetitions each
// reported by the fastest, in real time (the pipeline's writer thread
// works beside the callers).
#define LOG_RIG_BENCH(fn, setup, teardown)                                                                         \
  BENCHMARK(fn)->Setup(setup)->Teardown(teardown)->Repetitions(5)->ComputeStatistics("min", BenchSupport::Fastest) \
      ->UseRealTime();                                                                                            \
  BENCHMARK(fn)->Setup(setup)->Teardown(teardown)->Threads(4)->Repetitions(5)                                     \
      ->ComputeStatistics("min", BenchSupport::Fastest)->UseRealTime()
