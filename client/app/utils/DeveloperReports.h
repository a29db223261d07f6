#pragma once

// Measuring aids and developer reports: the frame statistics battles sample
// for telemetry, the received-ping history of the transport test suite with
// its CSV report, and the client of the team-chat service's file upload that
// developer tools send their reports with. The chat token is given at run
// time, kept in memory only and never written to a log.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/battle/session/FrameStatsProvider.h"
#include "core/time/DateTime.h"
#include "platform/loop/EngineLoop.h"
#include "platform/web/WebRequest.h"

namespace Client::Utils {

class FrameStats final : public Client::Battle::IFrameStatsProvider {
 public:
  // Seconds on a monotonic clock; the steady clock unless one is given.
  using SecondsClock = std::function<double()>;
  explicit FrameStats(SecondsClock clock = {});
  ~FrameStats() override;
  FrameStats(const FrameStats&) = delete;
  FrameStats& operator=(const FrameStats&) = delete;

  bool Enabled() const override { return mRoutine.has_value(); }
  // Turning on starts the end-of-frame routine on the director; off stops
  // it and the frame time goes back to 0.
  void SetEnabled(bool enabled) override;
  float TimeToCalculateFrame() const override { return mTimeToCalculateFrame; }
  // 1 over the last frame's delta time (0 before a frame passed).
  float FPS() const override;
  int64_t TotalReservedMemory() const override;
  int64_t TotalUsedMemory() const override;

 private:
  class FrameStart;
  SecondsClock mClock;
  float mTimeToCalculateFrame = 0;
  std::optional<Platform::Loop::RoutineHandle> mRoutine;
  std::unique_ptr<FrameStart> mFrameStart;
};

// A file for the team-chat service.
struct UploadFile {
  std::string channels;
  std::string content;
  std::string title;
  std::string initial_comment;
  std::string filename;
  std::string filetype = "text";
};

struct Field {
  std::string title;
  std::string value;
  bool Short = false;
};

struct Attachment {
  std::string title;
  std::string text;
  std::string color;
  std::optional<std::vector<Field>> fields;
  float ts = 0;
  std::string Name() const { return title; }
  void AddField(std::string fieldTitle, std::string fieldValue, bool isShort);
};

struct TeamChatMessage {
  std::string channel;
  std::string text;
  std::string icon_emoji;
  std::optional<std::vector<Attachment>> attachments;
  void AddAttachment(Attachment attachment);
};

class TeamChatClient {
 public:
  // The service's file-upload endpoint; tools may point it elsewhere.
  static std::string UPLOAD_FILE_URL();
  static void SetUploadFileUrl(std::string url);

  explicit TeamChatClient(std::string token) : mToken(std::move(token)) {}

  // Posts the form (token, then channels, title, initial_comment, filename,
  // filetype and content, each only when not empty); the answer is logged
  // when it comes (the body at debug level, an error at error level). No
  // token: an error and nothing sent.
  std::shared_ptr<Platform::Web::WebRequest> PostFile(const UploadFile& file);
  // Not available: an error line, nothing sent.
  void PostMessage(const std::string& channel, const std::string& text);
  void PostMessage(const TeamChatMessage& message);

 private:
  std::string mToken;
};

class PingReceiveHistory {
 public:
  static constexpr const char* ReportChannel = "#tolvane_reports";
  static constexpr size_t MaxQueueCount = 10000;

  struct ReceiveInfo {
    Shared::DateTime Time;
    int32_t Size = 0;
  };
  struct EndPointInfo {
    int32_t TotalSize = 0;
    int32_t Count = 0;
  };
  struct EndPointHistory {
    std::deque<ReceiveInfo> Received;
    int32_t TotalSize = 0;
  };

  // A non-empty token makes the chat client, an empty one removes it.
  static void SetToken(const std::string& token);
  static bool CanSendReport();

  void Received(int32_t size, Shared::DateTime clientTime);
  EndPointInfo GetReceivedCount() const;
  void Clear();
  // The CSV report of a non-empty history to the report channel, then the
  // history is cleared; false when there is no chat client or no entry.
  bool SendReport();
  // The report's file (inspection).
  UploadFile Report() const;

 private:
  EndPointHistory mHistory;
};

}  // namespace Client::Utils
