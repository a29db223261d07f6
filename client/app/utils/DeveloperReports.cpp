/*
 * Measures how long a frame's work takes, uploads files to a team-chat service, and turns a
 * bounded list of received packets into a CSV upload. Frame timing pairs a behaviour that stamps
 * the start of the frame with a director routine that reads the clock at its end. For a report,
 * SetToken first creates the shared client, Received collects entries, and SendReport builds the
 * file, posts it and empties the list. The upload then runs on by itself, watched by a second
 * director routine that logs the outcome. The URL and the client are process-wide, each behind its
 * own mutex.
 */
#include "client/app/utils/DeveloperReports.h"

#include <malloc.h>

#include <cmath>
#include <mutex>

#include "client/app/director/Director.h"
#include "log/Log.h"
#include "platform/web/WebForm.h"

namespace Client::Utils {

using Shared::Log;

// --- frame statistics ---

// Marks the start of each frame: behaviours update first, the routines run
// at the frame's end.
class FrameStats::FrameStart final : public Platform::Loop::Behaviour {
 public:
  // Keeps a reference to the clock inside FrameStats, which therefore has to outlive this object;
  // the destructor drops it through SetEnabled(false) before the members go.
  explicit FrameStart(const SecondsClock& clock) : Behaviour("FrameStatsFrameStart"), mClock(clock) {}
  void Update() override { Started = mClock(); }
  const SecondsClock& mClock;
  double Started = mClock();
};

FrameStats::FrameStats(SecondsClock clock) : mClock(std::move(clock)) {
  if (!mClock) {
    mClock = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  }
}

FrameStats::~FrameStats() { SetEnabled(false); }

void FrameStats::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  if (enabled) {
    // Created before the routine, which keeps a raw pointer to it. If no routine could be started
    // it is dropped again, so it exists only while Enabled() is true.
    mFrameStart = std::make_unique<FrameStart>(mClock);
    FrameStart* start = mFrameStart.get();
    mRoutine = Client::Core::Director::Instance().StartRoutine([this, start, first = true]() mutable {
      // The first step runs at once, inside the frame: only the ends of
      // later frames measure.
      if (!first) mTimeToCalculateFrame = float(mClock() - start->Started);
      first = false;
      return Platform::Loop::Wait::NextFrame();
    });
    if (!mRoutine) mFrameStart.reset();
    return;
  }
  // The routine is stopped before the frame start it points to is deleted. The director may
  // already be gone when the destructor gets here, hence the check.
  if (Client::Core::Director::Exists()) Client::Core::Director::Instance().StopRoutine(*mRoutine);
  mRoutine.reset();
  mFrameStart.reset();
  mTimeToCalculateFrame = 0;
}

float FrameStats::FPS() const {
  const double delta = Platform::Loop::Loop().DeltaTime();
  return delta > 0 ? float(1.0 / delta) : 0.0f;
}

int64_t FrameStats::TotalReservedMemory() const {
  const struct mallinfo2 info = mallinfo2();
  // arena counts the heap's bytes and hblkhd the blocks mapped separately, so free heap chunks are
  // included. TotalUsedMemory takes uordblks, the heap bytes in use, in place of arena.
  return int64_t(info.arena + info.hblkhd);
}

int64_t FrameStats::TotalUsedMemory() const {
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
}

// --- the team-chat client ---

namespace {
std::mutex gUploadUrlLock;
// Callers hold gUploadUrlLock while they use the reference. The string is never deleted, so it
// stays usable during static destruction.
std::string& UploadUrl() {
  // The reserved ".invalid" name never resolves: a tool must say where.
  static std::string* url = new std::string("https://chat.invalid/api/files.upload");
  return *url;
}

// Polls the request on the director's driver and logs its end.
void WatchUpload(std::shared_ptr<Platform::Web::WebRequest> request) {
  // The captured shared pointer keeps the request alive until it is done, even when the caller of
  // PostFile drops the result, as SendReport does.
  Client::Core::Director::Instance().StartRoutine([request]() {
    if (!request->isDone()) return Platform::Loop::Wait::NextFrame();
    if (request->error.empty()) {
      Log::d("TeamChatClient: {0}", request->text());
    } else {
      Log::e("TeamChatClient: the upload failed: {0}", request->error);
    }
    return Platform::Loop::Wait::Done();
  });
}
}  // namespace

std::string TeamChatClient::UPLOAD_FILE_URL() {
  std::lock_guard<std::mutex> lock(gUploadUrlLock);
  return UploadUrl();
}

void TeamChatClient::SetUploadFileUrl(std::string url) {
  std::lock_guard<std::mutex> lock(gUploadUrlLock);
  UploadUrl() = std::move(url);
}

void Attachment::AddField(std::string fieldTitle, std::string fieldValue, bool isShort) {
  if (!fields) fields.emplace();
  fields->push_back(Field{std::move(fieldTitle), std::move(fieldValue), isShort});
}

void TeamChatMessage::AddAttachment(Attachment attachment) {
  if (!attachments) attachments.emplace();
  attachments->push_back(std::move(attachment));
}

std::shared_ptr<Platform::Web::WebRequest> TeamChatClient::PostFile(const UploadFile& file) {
  if (mToken.empty()) {
    Log::e("TeamChatClient: no token is set, the file is not sent");
    return nullptr;
  }
  Platform::Web::WebForm form;
  form.AddField("token", mToken);
  const std::pair<const char*, const std::string*> fields[] = {
      {"channels", &file.channels}, {"title", &file.title},       {"initial_comment", &file.initial_comment},
      {"filename", &file.filename}, {"filetype", &file.filetype}, {"content", &file.content},
  };
  for (const auto& [name, value] : fields) {
    if (!value->empty()) form.AddField(name, *value);
  }
  auto request = std::make_shared<Platform::Web::WebRequest>(UPLOAD_FILE_URL(), "POST");
  request->uploadData = form.Data();
  request->hasUpload = true;
  // Taken from the same form as the body, so that the header describes the encoding actually sent;
  // both are set before the request starts.
  request->SetRequestHeader("Content-Type", form.ContentType());
  request->timeout = 60;
  request->SendWebRequest();
  WatchUpload(request);
  return request;
}

void TeamChatClient::PostMessage(const std::string&, const std::string&) {
  Log::e("Broken, will be implemented later");
}

void TeamChatClient::PostMessage(const TeamChatMessage&) { Log::e("Broken, will be implemented later"); }

// --- the ping history ---

namespace {
std::mutex gChatLock;
std::unique_ptr<TeamChatClient>& ChatClient() {
  static std::unique_ptr<TeamChatClient>* client = new std::unique_ptr<TeamChatClient>();
  return *client;
}
}  // namespace

void PingReceiveHistory::SetToken(const std::string& token) {
  std::lock_guard<std::mutex> lock(gChatLock);
  if (token.empty()) {
    ChatClient().reset();
  } else {
    // Replacing the client does not end an upload under way, because the watching routine holds
    // the request and nothing there refers back to the client.
    ChatClient() = std::make_unique<TeamChatClient>(token);
  }
}

bool PingReceiveHistory::CanSendReport() {
  std::lock_guard<std::mutex> lock(gChatLock);
  return ChatClient() != nullptr;
}

void PingReceiveHistory::Received(int32_t size, Shared::DateTime clientTime) {
  mHistory.Received.push_back(ReceiveInfo{clientTime, size});
  mHistory.TotalSize += size;
  // TotalSize stays the sum of the entries held: the 10001st entry pushes out the oldest, whose
  // size is subtracted before it is popped.
  if (mHistory.Received.size() > MaxQueueCount) {
    mHistory.TotalSize -= mHistory.Received.front().Size;
    mHistory.Received.pop_front();
  }
}

PingReceiveHistory::EndPointInfo PingReceiveHistory::GetReceivedCount() const {
  return EndPointInfo{mHistory.TotalSize, int32_t(mHistory.Received.size())};
}

void PingReceiveHistory::Clear() {
  mHistory.Received.clear();
  mHistory.TotalSize = 0;
}

UploadFile PingReceiveHistory::Report() const {
  UploadFile file;
  if (mHistory.Received.empty()) return file;
  const Shared::DateTime first = mHistory.Received.front().Time;
  file.channels = ReportChannel;
  file.filetype = "csv";
  file.filename = "ReceiveHistory_" + first.ToString() + ".csv";
  const EndPointInfo info = GetReceivedCount();
  file.title = "ReceiveHistory: TotalSize = " + std::to_string(info.TotalSize) + ", Count = " + std::to_string(info.Count);
  for (const ReceiveInfo& r : mHistory.Received) {
    // Times are whole milliseconds since the first entry, fractions cut off. With 120 bytes at the
    // start and 80 bytes 15.7 ms later the rows are "0,120" and "15,80", and the title says
    // TotalSize = 200, Count = 2.
    const int64_t ms = (r.Time - first).Ticks() / Shared::SystemTimeSpan::TicksPerMillisecond;
    file.content += std::to_string(ms) + "," + std::to_string(r.Size) + "\n";
  }
  return file;
}

bool PingReceiveHistory::SendReport() {
  if (mHistory.Received.empty()) return false;
  // Held across PostFile so that SetToken cannot delete the client meanwhile. PostFile takes
  // gUploadUrlLock inside it, so code holding that one must not ask for this one. The mutex guards
  // the client, not mHistory.
  std::lock_guard<std::mutex> lock(gChatLock);
  if (!ChatClient()) return false;
  ChatClient()->PostFile(Report());
  Clear();
  return true;
}

}  // namespace Client::Utils
