#pragma once

// Test support: records what is logged to the global logging context while
// it lives.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/LogMessage.h"

namespace Testing {

// Admits every severity while it lives and records each message delivered to
// the global context, from any thread.
// Its lock is taken under the log's and never held while anything logs. It
// lives on the heap, freed with the capture: a capture is usually a local,
// and a std::mutex ends without telling the thread sanitizer, which knows a
// lock by its address. Kept in the frame, the capture's lock order would
// pass to whatever mutex a later test keeps at the same place, and one
// taken around logging reads as an inversion with the log's lock.
class LogCapture final : public Shared::Log::ILogConsumer {
 public:
  struct Line {
    std::string Severity;  // as the message carries it ("ERROR", ...)
    std::optional<Shared::Log::Severity> Level;
    std::string Text;  // the message text, tags first, unquoted
  };

  LogCapture() : mPreviousLevel(Shared::Log::LogFor()) {
    Shared::Log::SetLogFor(Shared::Log::Severity::DEBUG);
    Shared::Log::AddConsumer(this, false);
  }
  ~LogCapture() override {
    Shared::Log::RemoveConsumer(this);
    Shared::Log::SetLogFor(mPreviousLevel);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Message(const Shared::Log::MessageData& logMessage) override {
    Line line;
    line.Severity = std::string(logMessage.Severity());
    line.Level = logMessage.Level();
    std::string raw;
    logMessage.WriteMessageTo(raw);
    line.Text = Unquote(raw);
    std::lock_guard<std::mutex> guard(mRecord->mLock);
    mRecord->mLines.push_back(std::move(line));
  }
  void AddRef() override {}
  void Release() override {}

  std::vector<Line> Lines() const {
    std::lock_guard<std::mutex> guard(mRecord->mLock);
    return mRecord->mLines;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const Line& l : Lines()) out.push_back(l.Text);
    return out;
  }
  // "SEVERITY text" per message.
  std::vector<std::string> Formatted() const {
    std::vector<std::string> out;
    for (const Line& l : Lines()) out.push_back(l.Severity + " " + l.Text);
    return out;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> guard(mRecord->mLock);
    return mRecord->mLines.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(mRecord->mLock);
    mRecord->mLines.clear();
  }

  // The message element is written as a JSON text: back to the plain text
  // (characters escaped as \u00XX above 0x7F read as "?").
  static std::string Unquote(const std::string& raw) {
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return raw;
    std::string out;
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
      char c = raw[i];
      if (c == '\\' && i + 2 < raw.size()) {
        const char e = raw[++i];
        switch (e) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case 'r': c = '\r'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'u': {
            const auto v = static_cast<unsigned>(std::stoul(raw.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (v < 0x80) {
              c = static_cast<char>(v);
            } else {
              out += "?";
              continue;
            }
            break;
          }
          default: c = e; break;
        }
      }
      out += c;
    }
    return out;
  }

 private:
  struct Record {
    std::mutex mLock;
    std::vector<Line> mLines;
  };

  const std::unique_ptr<Record> mRecord = std::make_unique<Record>();
  Shared::Log::Severity mPreviousLevel;
};

}  // namespace Testing
