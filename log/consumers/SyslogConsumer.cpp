/*
 * Turns log messages into syslog datagrams and takes itself out of use when a send fails. Message
 * renders the text into a shared buffer, splits it at line breaks, trims and chunks the pieces and
 * sends them in order. mEnabled is the gate read without a lock, mSendLock guards the sender, and
 * Disable clears the gate before it drops the sender. The last Release deletes the object, so
 * nothing may touch it afterwards.
 */
#include "log/consumers/SyslogConsumer.h"

#include <exception>
#include <vector>

#include "core/text/Utf16.h"
#include "log/LogMessage.h"
#include "platform/net/Sockets.h"
#include "platform/net/Syslog.h"

namespace LogConsumers {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts `text` into pieces of at most `maxUnits` UTF-16 code units, never
// inside a character.
std::vector<std::string_view> Chunks(std::string_view text, size_t maxUnits) {
  std::vector<std::string_view> out;
  size_t start = 0;
  size_t pos = 0;
  size_t units = 0;
  while (pos < text.size()) {
    size_t next = pos;
    const char32_t cp = Shared::Utf16::DecodeNext(text, next);
    // A character above U+FFFF takes two units. With maxUnits 4, three letters and an emoji give 3
    // + 2 > 4, so the letters become one piece and the emoji starts the next with units at 2.
    const size_t width = cp >= 0x10000 ? 2 : 1;
    if (units + width > maxUnits) {
      out.push_back(text.substr(start, pos - start));
      start = pos;
      units = 0;
    }
    units += width;
    pos = next;
  }
  if (pos > start) out.push_back(text.substr(start, pos - start));
  return out;
}

}  // namespace

SyslogConsumer::SyslogConsumer(const std::string& ip, int32_t port, const Shared::IDateTimeProvider& clock,
                               Platform::Threading::ThreadPool& pool)
    : mClock(&clock), mPool(&pool) {
  try {
    sender = std::make_unique<Platform::Net::SyslogUdpSender>(ip, port);
    serializer = std::make_unique<Platform::Net::Rfc3164Serializer>();
    machineName = Platform::Net::MachineName();
    if (machineName == "localhost") machineName = "android";
    // A failed address lookup costs only the suffix: the inner handler logs it and the consumer is
    // still enabled.
    try {
      const std::vector<std::string> own = Platform::Net::HostIPv4Addresses(Platform::Net::MachineName());
      if (!own.empty()) machineName += "-" + own.front();
    } catch (const std::exception& error) {
      Shared::Log::wtf(error);
    }
    // Set last, so that a thread reading true also sees the finished sender and machineName.
    mEnabled.store(true, std::memory_order_release);
  } catch (const std::exception& error) {
    sender.reset();
    serializer.reset();
    machineName.clear();
    Shared::Log::wtf(error);
  }
}

// Defined here, where the sender and serializer types are complete, as their unique_ptr members
// need.
SyslogConsumer::~SyslogConsumer() = default;

int32_t SyslogConsumer::SeverityOf(std::string_view severityName) {
  if (severityName == "DEBUG" || severityName == "INFO") return 6;
  if (severityName == "ERROR") return 3;
  if (severityName == "WARN") return 4;
  return 3;
}

void SyslogConsumer::Message(const Shared::Log::MessageData& logMessage) {
  if (!mEnabled.load(std::memory_order_acquire)) return;
  const std::string_view severityName = logMessage.Severity();
  const int32_t severity = SeverityOf(severityName);
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mBufferLock);
    mBuffer.Clear();
    logMessage.WriteMessageTo(mBuffer);
    // Copied out so that mBufferLock is not held while sending; the pieces below are views into
    // this local text.
    text = mBuffer.Text();
    mBuffer.Clear();
  }

  std::vector<std::string_view> pieces;
  {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
        pieces.push_back(std::string_view(text).substr(start, i - start));
        start = i + 1;
      }
    }
  }
  // Empty pieces count here, but the send loop skips them and gives them no number. An ERROR text
  // "a\r\nb" splits into "a", "" and "b" and goes out as "(E0) ERROR:a" and "(E1) ERROR:b".
  const bool numbered = pieces.size() > 1;
  const std::string letter = severityName.empty() ? std::string() : std::string(1, severityName.front());

  const Shared::DateTime utc = mClock->Now();
  const Shared::DateTime local = Shared::DateTime::SpecifyKind(utc, Shared::DateTimeKind::Utc).ToLocalTime();
  Platform::Net::SyslogMessage datagram;
  datagram.Facility = Facility;
  datagram.Severity = severity;
  datagram.Year = local.Year();
  datagram.Month = local.Month();
  datagram.Day = local.Day();
  datagram.Hour = local.Hour();
  datagram.Minute = local.Minute();
  datagram.Second = local.Second();
  // The difference in ticks is the zone's offset, 120 for a zone two hours ahead of UTC.
  datagram.UtcOffsetMinutes = int32_t((local.Ticks() - utc.Ticks()) / Shared::SystemTimeSpan::TicksPerMinute);
  datagram.HostName = machineName;
  datagram.AppName = appName;

  int32_t counter = 0;
  try {
    std::lock_guard<std::mutex> lock(mSendLock);
    for (std::string_view piece : pieces) {
      piece = Trim(piece);
      if (piece.empty()) continue;
      for (std::string_view chunk : Chunks(piece, size_t(MAX_TEXT_LENGTH))) {
        datagram.Text.clear();
        if (numbered) {
          datagram.Text += '(';
          datagram.Text += letter;
          datagram.Text += std::to_string(counter++);
          datagram.Text += ") ";
        }
        datagram.Text += severityName;
        datagram.Text += ':';
        datagram.Text += chunk;
        // Another thread may have run Disable between the check of mEnabled and the taking of
        // mSendLock.
        if (!sender || !serializer) return;
        sender->Send(datagram, *serializer);
      }
    }
  } catch (const std::exception& error) {
    // The lock_guard of the try block is gone by now, so Disable can take the non-recursive
    // mSendLock itself.
    Disable();
    Shared::Log::wtf(error);
  }
}

void SyslogConsumer::Disable() {
  // The exchange lets one caller through when several sends fail together.
  if (!mEnabled.exchange(false, std::memory_order_acq_rel)) return;
  {
    std::lock_guard<std::mutex> lock(mSendLock);
    if (sender) sender->Dispose();
    sender.reset();
    serializer.reset();
  }
  // The context list is left alone during this delivery: the consumer
  // leaves it from a pool thread, holding a reference until it has.
  AddRef();
  if (!mPool->QueueUserWorkItem([this] {
        Shared::Log::RemoveConsumer(this);
        Release();
      })) {
    // The pool did not take the work, so the reference meant for it is given back here.
    Release();
  }
}

void SyslogConsumer::AddRef() { mRefCount.fetch_add(1, std::memory_order_acq_rel); }

void SyslogConsumer::Release() {
  if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  mEnabled.store(false, std::memory_order_release);
  {
    // The inner scope unlocks the mutex before the delete destroys it.
    std::lock_guard<std::mutex> lock(mSendLock);
    if (sender) sender->Dispose();
    sender.reset();
    serializer.reset();
  }
  delete this;
}

}  // namespace LogConsumers
