/*
 * Pushes a log context of its own for the calling thread, whose one consumer stores each ERROR
 * text, unwrapped from JSON, for Text and Lines to read. The destructor pops whatever context is
 * on top, so nested holders must end in reverse order and on the thread that made them.
 */
#include "battle/trusted/content/CaughtLog.h"

#include "log/LogContext.h"
#include "log/LogMessage.h"

namespace Shared::Battle::Trusted::Content {

class CaughtLog::Keeper final : public Log::ILogConsumer {
 public:
  void Message(const Log::MessageData& logMessage) override {
    if (logMessage.Level() != Log::Severity::ERROR) return;
    std::string raw;
    logMessage.WriteMessageTo(raw);
    Lines.push_back(Plain(raw));
  }
  // Owned by the holder, which outlives its context.
  void AddRef() override {}
  void Release() override {}

  std::vector<std::string> Lines;

 private:
  // The message element is a JSON text: back to the plain text.
  static std::string Plain(const std::string& raw) {
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return raw;
    std::string out;
    // The bounds leave out both quotes, and an escape needs a character before the closing one:
    // "a\nb" gives a b, while a lone backslash in the last place is copied.
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
      const char c = raw[i];
      if (c != '\\' || i + 2 >= raw.size()) {
        out += c;
        continue;
      }
      const char e = raw[++i];
      switch (e) {
        case 'n': out += ' '; break;
        case 't': out += ' '; break;
        case 'r': break;
        case 'u': out += '?', i += 4; break;
        default: out += e; break;
      }
    }
    return out;
  }
};

CaughtLog::CaughtLog() : mKeeper(std::make_unique<Keeper>()), mContext(std::make_unique<Log::Context>()) {
  mContext->SetLogFor(Log::Severity::DEBUG);
  mContext->AddConsumer(mKeeper.get(), false);
  Log::PushContext(mContext.get());
}

CaughtLog::~CaughtLog() {
  // Popped before it is freed, so the log is not left with a dead context.
  Log::PopContext();
  mContext.reset();
}

std::string CaughtLog::Text() const {
  std::string text;
  for (const std::string& line : mKeeper->Lines) {
    if (!text.empty()) text += "; ";
    text += line;
  }
  return text;
}

const std::vector<std::string>& CaughtLog::Lines() const { return mKeeper->Lines; }

}  // namespace Shared::Battle::Trusted::Content
