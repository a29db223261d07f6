/*
 * Stands in front of a meta service and decides, per declaration name, whether a request gets a
 * built answer, a failure, nothing, or is held back. The service reaches MetaScripts through the
 * tap calls, which read the scripts and append to the journals. Tests set scripts and read copies
 * of those journals, with mLock guarding both sides. MetaServerDouble owns a service, attaches
 * itself as its tap before Start, and plays faults on one session picked by index.
 */
#include "testing/app/MetaServerDouble.h"

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteArray.h"
#include "core/bytes/PooledByteSegments.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "net/transport/StopReason.h"
#include "net/transport/layers/TlsLayer.h"
#include "serializer/binary/DataWriter.h"
#include "servers/meta/MetaSession.h"

namespace Testing::App {

namespace {

// The offline meta server's session with what a test may break: a typed
// frame of the item update declaration whose model bytes stop half-way.
class MetaDoubleSession final : public Servers::Meta::MetaSession {
 public:
  using MetaSession::MetaSession;

  // False means the session has no declarations or factory, the update did not serialize, or
  // DoSend gave something other than Ok.
  bool SendCut() {
    MetaYalProtocol* p = Declarations();
    if (p == nullptr || Factory() == nullptr) return false;
    uint16_t id = 0;
    const auto& declarations = ProtocolDeclarations();
    // A declaration's id on the wire is its position in this list, so it is found by comparing
    // addresses. The cast to IDeclaration makes both sides pointers to the same base.
    for (size_t i = 0; i < declarations.size(); ++i) {
      if (declarations[i] == static_cast<NewProtocol::IDeclaration*>(&p->ItemsUpdated)) id = uint16_t(i);
    }
    Shared::ArvMeta::Items::ItemsUpdate update;
    // Part 0 with a last part of 0 makes this a complete one-part update, so the reader has no
    // further part to wait for.
    update.PartNum = 0;
    update.MaxPartNum = 0;
    auto currency = std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(Shared::ArvMeta::Items::ItemID(1), 13, 5, 1);
    update.Items.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(currency)));
    Serializer::DataWriter writer(const_cast<Serializer::IDataStructFactory&>(*Factory()));
    if (!update.Serialize(writer)) return false;
    std::vector<uint8_t> bytes = writer.ToArray();
    // The cut comes before CopyOf, so the array is consistent with its own shorter length and only
    // the model inside ends early: 41 bytes become 20.
    bytes.resize(bytes.size() / 2);
    auto* array = Shared::CollectableByteArraySegmentWrapper::CopyOf(
        Shared::ByteArraySegment::OfConst(bytes, 0, int32_t(bytes.size())));
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushAbstractArray(array, true);
    buffer->PushBoolean(true, true);
    buffer->PushUInt16(id, true);
    return DoSend(buffer) == Transport::SendResult::Ok;
  }
};

}  // namespace

MetaServerDouble::MetaServerDouble(Options options) {
  Servers::Meta::MetaService::Options serviceOptions;
  serviceOptions.Chain = options.Chain;
  // The tests' loopback identity; their clients pin it.
  if (Transport::Transports::Tls::IsEncryptedChain(options.Chain)) {
    serviceOptions.Identity = Transport::Transports::Tls::TlsServerIdentity::Loopback();
  }
  if (options.OtherHash) {
    // The table a server of other models would have: one hash differs.
    mOtherTable = std::make_unique<NewProtocol::ModelsHashDB>();
    // Limits the swap to one entry. The other names keep their hashes, so the two tables list the
    // same names and differ in a single value.
    bool changed = false;
    for (const auto& [name, hash] : Network::Core::MetaYalProtocolVersion::TypeHashes().Entries()) {
      if (!changed && name == "Shared.ArvMeta.Items.ItemsUpdate") {
        mOtherTable->Add(name, std::string(32, '0'));
        changed = true;
      } else {
        mOtherTable->Add(name, hash);
      }
    }
    // The options hold a bare pointer, so the table has to outlive the service; mOtherTable is
    // declared before mService and is therefore destroyed after it.
    serviceOptions.Table = mOtherTable.get();
  }
  // SendCutFrame casts sessions to MetaDoubleSession, so it works only on sessions made here.
  serviceOptions.MakeSession = [](Servers::Meta::MetaService& service,
                                  const Servers::Meta::MetaService::SessionArgs& args) {
    return std::make_shared<MetaDoubleSession>(service, args.KeyNumber, args.PlayerId);
  };
  mService = std::make_unique<Servers::Meta::MetaService>(std::move(serviceOptions));
  // The service is not started yet, so the tap is in place before the first session can ask it for
  // a reply.
  Attach(*mService);
}

// Stops the service while the scripts in the base class are still whole, since its sessions call
// them.
MetaServerDouble::~MetaServerDouble() { Stop(); }

bool MetaServerDouble::Start() { return mService->Start(); }

void MetaServerDouble::Stop() { mService->Stop(); }

// --- scripts ---

MetaScripts::~MetaScripts() = default;

void MetaScripts::Attach(Servers::Meta::MetaService& service) {
  // From here Hold and Message signal the same object the service does, so one wait covers both.
  // Take the reference from Changes() after this call, because the pointer is replaced.
  mChanges = service.SharedChanges();
  service.SetTap(this);
}

void MetaScripts::SetScript(const std::string& declaration, Script script) {
  std::lock_guard<std::mutex> guard(mLock);
  // Replaces an earlier script of the same declaration. Requests already in mHeld stay there until
  // ReleaseHeld.
  mScripts[declaration] = std::move(script);
}

void MetaScripts::ScriptFailure(const std::string& declaration, std::string text) {
  Script script;
  script.Kind = ReplyKind::Failure;
  script.Failure = std::move(text);
  SetScript(declaration, std::move(script));
}

void MetaScripts::ScriptNone(const std::string& declaration) {
  Script script;
  script.Kind = ReplyKind::None;
  SetScript(declaration, std::move(script));
}

void MetaScripts::ScriptHeld(const std::string& declaration) {
  Script script;
  script.Kind = ReplyKind::Held;
  SetScript(declaration, std::move(script));
}

void MetaScripts::ClearScript(const std::string& declaration) {
  std::lock_guard<std::mutex> guard(mLock);
  mScripts.erase(declaration);
}

Servers::Meta::TapReply MetaScripts::ReplyFor(const std::string& declaration) {
  using Kind = Servers::Meta::TapReply::Kind;
  std::lock_guard<std::mutex> guard(mLock);
  Servers::Meta::TapReply reply;
  const auto it = mScripts.find(declaration);
  // The untouched reply means no script applies, and the service answers in its own way.
  if (it == mScripts.end()) return reply;
  switch (it->second.Kind) {
    case ReplyKind::Answer:
      reply.Reply = Kind::Answer;
      // The builder is copied, not run, so it runs after mLock is released and may itself use the
      // scripts.
      reply.Build = it->second.Build;
      break;
    case ReplyKind::Failure:
      reply.Reply = Kind::Failure;
      reply.Failure = it->second.Failure;
      break;
    case ReplyKind::None:
      reply.Reply = Kind::None;
      break;
    case ReplyKind::Held:
      reply.Reply = Kind::Held;
      break;
  }
  return reply;
}

void MetaScripts::Hold(const std::string& declaration, std::function<void()> answer) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    mHeld[declaration].push_back(std::move(answer));
  }
  // Signals after the lock is gone, so a woken test can call HeldCount without waiting on mLock.
  mChanges->Notify();
}

size_t MetaScripts::ReleaseHeld(const std::string& declaration) {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard<std::mutex> guard(mLock);
    // Takes the whole list out and runs it unlocked, because an answer may come back into ReplyFor
    // or Hold and mLock is not recursive. With two held requests this returns 2; one held again
    // meanwhile lands in the fresh list and is not counted.
    held.swap(mHeld[declaration]);
  }
  for (auto& answer : held) answer();
  return held.size();
}

size_t MetaScripts::HeldCount(const std::string& declaration) const {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mHeld.find(declaration);
  return it != mHeld.end() ? it->second.size() : 0;
}

// --- faults ---

bool MetaServerDouble::DropConnection(size_t index) {
  // The shared pointer keeps the session alive through Stop even if the service lets go of it.
  std::shared_ptr<Servers::Meta::MetaSession> session = mService->SessionAt(index);
  if (!session) return false;
  mService->Note("drop key#" + std::to_string(session->KeyNumber()));
  session->Stop(Transport::StopReasons::TextFail::Make("double", "connection dropped"));
  return true;
}

bool MetaServerDouble::SendCutFrame(size_t index) {
  // A missing session also ends up as null here, so one check covers both cases.
  auto session = std::dynamic_pointer_cast<MetaDoubleSession>(mService->SessionAt(index));
  if (!session) return false;
  // Written before the send, so the line appears even when SendCut returns false.
  mService->Note("push a cut frame");
  return session->SendCut();
}

// --- what it saw ---

void MetaScripts::Note(const std::string& line) {
  std::lock_guard<std::mutex> guard(mLock);
  mJournal.push_back(line);
}

void MetaScripts::Request(const std::string& declaration, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> guard(mLock);
  mRequests.emplace_back(declaration, std::move(bytes));
}

void MetaScripts::Message(const std::string&, const Serializer::IDataStruct& message) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    // The model's type decides where it is kept, not the declaration name. Every client info adds
    // an entry: two from one session give two.
    if (const auto* info = dynamic_cast<const Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest*>(&message)) {
      mClientInfos.push_back(*info);
    } else if (const auto* stage = dynamic_cast<const Shared::Meta::Common::CompletedTutorialStageRequest*>(&message)) {
      mTutorialStages.push_back(stage->StageId);
    } else if (const auto* find = dynamic_cast<const Shared::Meta::Common::Pvp::FindBattleRequest*>(&message)) {
      mFindBattles.push_back(
          FindBattle{find->HeroItemDescId, find->MissionId, find->BotsCount, find->StartBattle, find->Coop, find->Power});
    }
  }
  // Signals for other message types too, so a woken waiter must check its own condition again.
  mChanges->Notify();
}

std::vector<std::string> MetaScripts::Journal() const {
  std::lock_guard<std::mutex> guard(mLock);
  // Returns a copy made under the lock, so a test can walk it while sessions keep adding lines.
  return mJournal;
}

std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> MetaScripts::ClientInfos() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mClientInfos;
}

std::vector<int16_t> MetaScripts::TutorialStages() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mTutorialStages;
}

std::vector<MetaScripts::FindBattle> MetaScripts::FindBattles() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFindBattles;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> MetaScripts::Requests() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mRequests;
}

size_t MetaScripts::RequestCount(const std::string& declaration) const {
  std::lock_guard<std::mutex> guard(mLock);
  size_t n = 0;
  for (const auto& [name, bytes] : mRequests) n += name == declaration ? 1 : 0;
  return n;
}

size_t MetaScripts::RequestsNaming(const std::string& part) const {
  std::lock_guard<std::mutex> guard(mLock);
  size_t n = 0;
  // Counts a request once however often `part` occurs in its name; an empty `part` matches every
  // request.
  for (const auto& [name, bytes] : mRequests) n += name.find(part) != std::string::npos ? 1 : 0;
  return n;
}

std::vector<uint8_t> MetaServerDouble::WriteAsRequests(Serializer::IDataStruct& model, size_t index) const {
  std::shared_ptr<Servers::Meta::MetaSession> session = mService->SessionAt(index);
  // Without such a session the result is empty.
  return session ? session->Write(model) : std::vector<uint8_t>();
}

}  // namespace Testing::App
