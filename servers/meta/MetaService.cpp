/*
 * Runs the listening host of the meta server and decides who gets a session. IssueKey files a
 * random key under a player; a connecting client's ack data comes through the factory to Admit,
 * which looks the key up and makes the session, or refuses with null. The push methods then find a
 * session by its index in admission order and hand the work to it. mLock guards the keys, the
 * session list and the refused count; Note tells the tap and wakes the waiters.
 */
#include "servers/meta/MetaService.h"


#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "servers/meta/MetaSession.h"
#include "servers/store/RandomKeys.h"

namespace Servers::Meta {

namespace {

// The factory admits the keys the service issued.
class MetaSessionFactory final : public NewProtocol::AckRawServerProtocolFactory<MetaYalProtocol> {
 public:
  MetaSessionFactory(const NewProtocol::IModelsHashDB* table,
                     std::unique_ptr<Transport::Abstractions::IAckRawServer> transport, MetaService* owner)
      : NewProtocol::AckRawServerProtocolFactory<MetaYalProtocol>(table, std::move(transport)), mOwner(owner) {}

 protected:
  std::shared_ptr<NewProtocol::AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData,
                                                                  Shared::ILogger*) override {
    return mOwner->Admit(ackData);
  }

 private:
  MetaService* mOwner;
};


}  // namespace

MetaService::MetaService(Options options, IMetaRules* rules) : mOptions(std::move(options)), mRules(rules) {
  ::Meta::Common::RegisterMetaModelNames();
  // Admit calls MakeSession without testing it, and an empty std::function would throw there.
  if (!mOptions.MakeSession) {
    mOptions.MakeSession = [](MetaService& service, const SessionArgs& args) {
      return std::make_shared<MetaSession>(service, args.KeyNumber, args.PlayerId);
    };
  }
}

MetaService::~MetaService() { Stop(); }

bool MetaService::Start(int32_t port) {
  const NewProtocol::IModelsHashDB* table =
      mOptions.Table != nullptr
          ? mOptions.Table
          : static_cast<const NewProtocol::IModelsHashDB*>(&Network::Core::MetaYalProtocolVersion::TypeHashes());
  mHost = std::make_unique<Protocol::ProtocolServerHost>(
      mOptions.Chain + "|" + mOptions.Host + ":{port}",
      [this, table](std::unique_ptr<Transport::Abstractions::IAckRawServer> transport)
          -> std::unique_ptr<NewProtocol::AckRawServerProtocolFactoryBase> {
        return std::make_unique<MetaSessionFactory>(table, std::move(transport), this);
      },
      mOptions.Identity);
  return mHost->Start(port);
}

// Afterwards the address reads empty and the port 0, since the getters test mHost; a second call
// does nothing.
void MetaService::Stop() {
  if (mHost) mHost->Stop();
  mHost.reset();
}

std::string MetaService::ClientAddress() const { return mHost ? mHost->ClientAddress() : std::string(); }
int32_t MetaService::Port() const { return mHost ? mHost->Port() : 0; }
bool MetaService::AskedPortTaken() const { return mHost && mHost->AskedPortTaken(); }

// Numbers start at 1 and stand for the key in the notes. Admitting does not use a key up: a second
// connection with it gets another session of the same number and player.
std::string MetaService::IssueKey(int64_t playerId) {
  std::lock_guard<std::mutex> guard(mLock);
  std::string key = Store::RandomHexKey("mk-");
  while (mKeys.count(key) != 0) key = Store::RandomHexKey("mk-");
  mKeys[key] = Key{++mIssued, playerId};
  return key;
}

std::shared_ptr<MetaSession> MetaService::Admit(const Shared::ByteArraySegment& ackData) {
  std::string key;
  if (ackData.IsValid() && ackData.Count() > 0) {
    key.assign(reinterpret_cast<const char*>(ackData.Array()->data() + ackData.Offset()), size_t(ackData.Count()));
  }
  std::shared_ptr<MetaSession> session;
  std::string line;
  {
    std::lock_guard<std::mutex> guard(mLock);
    const auto it = mKeys.find(key);
    if (it == mKeys.end()) {
      ++mRefused;
      line = "refused an unknown key";
    } else {
      // Runs under mLock, which is not recursive, so a MakeSession must not call IssueKey,
      // SessionCount or SessionAt.
      session = mOptions.MakeSession(*this, SessionArgs{it->second.Number, it->second.PlayerId});
      // The list does not keep a session alive, and an ended one leaves its entry behind: indexes
      // stay put, SessionCount still counts it, and SessionAt gives null once it is gone.
      mSessions.push_back(session);
      line = "admitted key#" + std::to_string(it->second.Number);
    }
  }
  // Outside the lock, because the tap and the woken waiters may call SessionAt, which takes it
  // again.
  Note(line);
  return session;
}

void MetaService::Note(const std::string& line) {
  if (IMetaTap* tap = Tap()) tap->Note(line);
  mChanges->Notify();
}

size_t MetaService::RefusedConnections() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mRefused;
}

size_t MetaService::SessionCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mSessions.size();
}

std::shared_ptr<MetaSession> MetaService::SessionAt(size_t index) const {
  std::lock_guard<std::mutex> guard(mLock);
  return index < mSessions.size() ? mSessions[index].lock() : nullptr;
}

bool MetaService::WaitConnected(size_t index) {
  return mChanges->WaitFor([&] {
    std::shared_ptr<MetaSession> session = SessionAt(index);
    return session && session->IsConnectedToClient();
  });
}

bool MetaService::WithSession(size_t index, const std::function<void(MetaYalProtocol&)>& send) {
  std::shared_ptr<MetaSession> session = SessionAt(index);
  if (!session || session->HasStopped() || session->Declarations() == nullptr) return false;
  send(*session->Declarations());
  return true;
}

bool MetaService::EnterPlayer(size_t index) {
  std::shared_ptr<MetaSession> session = SessionAt(index);
  return session && session->EnterPlayer();
}

bool MetaService::PushPart(size_t index, Shared::ArvMeta::Items::ItemsUpdate& part) {
  std::shared_ptr<MetaSession> session = SessionAt(index);
  return session && session->PushItems(part);
}

// Each part takes the rounded-up share until the entries run out: 5 entries in 2 parts go as 3 and
// 2, 4 entries in 3 parts as 2, 2 and 0. Zero parts is refused before the division.
bool MetaService::PushItems(size_t index,
                            std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries,
                            uint8_t parts) {
  if (parts == 0) return false;
  const size_t each = (entries.size() + parts - 1) / parts;
  size_t next = 0;
  for (uint8_t part = 0; part < parts; ++part) {
    Shared::ArvMeta::Items::ItemsUpdate update;
    update.PartNum = part;
    update.MaxPartNum = uint8_t(parts - 1);
    for (size_t i = 0; i < each && next < entries.size(); ++i) update.Items.push_back(std::move(entries[next++]));
    // Parts already sent stay sent when a later one fails.
    if (!PushPart(index, update)) return false;
  }
  return true;
}

bool MetaService::CloseConnection(size_t index, Shared::Protocol::CloseConnectionReason reason,
                                  const std::string& text) {
  std::shared_ptr<MetaSession> session = SessionAt(index);
  if (!session) {
    // The same line the session would note, so the tap sees the attempt even when the session is
    // gone.
    Note("push CloseConnection " + std::to_string(int32_t(reason)) + " " + text);
    return false;
  }
  return session->CloseConnection(reason, text);
}

}  // namespace Servers::Meta
