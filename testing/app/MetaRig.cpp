/*
 * Builds a client data root around one test and takes it down again, so that tests in the same
 * process do not see each other's state. Databases come either from a container the test fills,
 * written to bytes and parsed back, or from the sample content, which is loaded once per process.
 * Connections are awaited by running loop frames on the calling thread under a real-time limit.
 * The rig must outlive its connection, because the state callbacks reach back into it.
 */
#include "testing/app/MetaRig.h"

#include <memory>

#include "testing/TreePaths.h"

#include <thread>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "client/app/inventory/BuildingExtensions.h"
#include "client/app/inventory/EquipmentExtensions.h"
#include "client/app/inventory/HeroItemsExtensions.h"
#include "client/app/inventory/OffersExtensions.h"
#include "client/app/inventory/RunesExtensions.h"
#include "client/app/network/MetaProtocol.h"
#include "client/app/network/PlayerDataService.h"
#include "log/Log.h"
#include "meta/database/MetaRecordRegistration.h"
#include "meta/database/Prices.h"
#include "meta/items/MailDescriptions.h"
#include "meta/items/StoreDescriptions.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"
#include "testing/app/MetaServerDouble.h"

namespace Testing::App {

MetaRig::MetaRig() {
  ForgetRuleCaches();
  ArvMeta::RegisterInventoryServices();
  mData = std::make_unique<Client::CoreLoop::CoreLoopData>();
  // The root becomes the current one before PlayerData is created, so code run by that
  // construction already finds this root.
  mPrevious = Client::CoreLoop::CoreLoopData::SetCurrent(mData.get());
  mData->PlayerData = std::make_unique<Client::CoreLoop::PlayerData>();
}

MetaRig::~MetaRig() {
  // Goes first: the state callbacks use Data(), which would dereference a null pointer once mData
  // is reset.
  Client::Network::MetaProtocol::Shutdown();
  // Put back before the root is destroyed, so the current pointer does not refer to a deleted
  // object.
  Client::CoreLoop::CoreLoopData::SetCurrent(mPrevious);
  mData.reset();
  ForgetRuleCaches();
  // The session tag of a player data push would mark every later log line.
  Shared::Log::Tags().Remove(ArvMeta::PlayerData::PlayerDataService::SESSION_ID_TAG);
}

// Takes the container over, writes it to bytes in memory and loads the database from them. The
// container is used up even when loading fails. On success `error` is left as it was.
std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> MetaRig::LoadDatabase(
    std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> container, std::string* error) {
  Shared::CommonData::Yal::RegisterMetaRecords();
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::BlobData<Shared::CommonData::Yal::ItemsDataContainer> blob;
  blob.Container = std::move(container);
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  auto db = std::make_unique<Shared::CommonData::Yal::ItemsDescriptions>();
  if (!db->Load(writer.ToArray())) {
    if (error != nullptr) *error = db->LoadError();
    return nullptr;
  }
  return db;
}

bool MetaRig::UseDatabase(std::unique_ptr<Shared::CommonData::Yal::ItemsDataContainer> container) {
  std::unique_ptr<Shared::CommonData::Yal::ItemsDescriptions> db = LoadDatabase(std::move(container));
  // On failure the database installed before stays in use. The error text is dropped here; a test
  // that wants it calls LoadDatabase.
  if (!db) return false;
  mData->SetItemsDescriptions(std::move(db));
  return true;
}

// Takes the same way through bytes as LoadDatabase; on failure the earlier store database stays.
bool MetaRig::UseStore(std::unique_ptr<Shared::CommonData::Yal::StoreDataContainer> container) {
  Shared::CommonData::Yal::RegisterMetaRecords();
  Shared::Battle::Common::CommonResoucesFactory factory;
  Serializer::BlobData<Shared::CommonData::Yal::StoreDataContainer> blob;
  blob.Container = std::move(container);
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  auto store = std::make_unique<Shared::CommonData::Yal::StoreDescriptions>();
  if (!store->Load(writer.ToArray())) return false;
  mData->SetStoreDescriptions(std::move(store));
  return true;
}

std::string MetaRig::SampleContentDir() { return Testing::TreePaths::ContentDir(); }

bool MetaRig::LoadSample() {
  // Read once for the whole run and shared by every rig: the databases are
  // never changed.
  struct Sample {
    Shared::CommonData::Yal::ItemsDescriptions Items;
    Shared::CommonData::Yal::PriceDescriptions Prices;
    Shared::CommonData::Yal::StoreDescriptions Store;
    Shared::CommonData::Yal::MailMessages::MailMessagesDescriptions Mail;
    bool Loaded = false;
  };
  // A function-local static is initialized once, so a failed load is remembered too: later calls
  // return false without reading again. The object is never deleted, because roots are handed the
  // addresses of its databases. The && chain stops at the first database that fails.
  static Sample* const sample = [] {
    Shared::CommonData::Yal::RegisterMetaRecords();
    auto* s = new Sample();
    const std::string root = SampleContentDir();
    s->Loaded = s->Items.Load(root) && s->Prices.Load(root) && s->Store.Load(root) && s->Mail.Load(root);
    return s;
  }();
  if (!sample->Loaded) return false;
  mData->UseSharedMetaDatabases({&sample->Items, &sample->Prices, &sample->Store, &sample->Mail});
  return true;
}

// The condition is tested before the first frame, so one that already holds runs no frame. At the
// deadline it is asked once more, to catch a change made by another thread in between; it should
// therefore have no side effects.
bool MetaRig::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    mApp.Loop().Frame(mApp.Loop().FixedDeltaTime());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void MetaRig::Pump(int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) mApp.Loop().Frame(mApp.Loop().FixedDeltaTime());
}

bool MetaRig::ConnectTo(MetaServerDouble& server) {
  using Client::Network::MetaProtocol;
  if (!MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(),
                             [this](MetaProtocol::State s) { Data().OnMetaStateChanged(int32_t(s)); })) {
    return false;
  }
  // Left to right, each step runs only if the one before succeeded, so the player is not entered
  // on a connection that one end has not seen yet.
  return PumpUntil([] { return MetaProtocol::IsConnected(); }) && server.WaitConnected(0) && server.EnterPlayer(0);
}

bool MetaRig::Connect(MetaServerDouble& server) {
  using Client::Network::MetaProtocol;
  // Shared with the callback, which may still be called after this method has returned, for
  // example after a timeout. A plain local would be gone by then.
  auto connected = std::make_shared<bool>(false);
  if (!MetaProtocol::Connect(server.ClientAddress(), server.IssueKey(), [this, connected](MetaProtocol::State s) {
        Data().OnMetaStateChanged(int32_t(s));
        // Set after the data root has been told, so a true result means the root has handled state
        // 1. The flag is not cleared again when the state changes later.
        if (int32_t(s) == 1) *connected = true;
      })) {
    return false;
  }
  return PumpUntil([connected] { return *connected; }) && server.WaitConnected(0);
}

// These marks are static and outlive a rig, so they are dropped both before a root is built and
// after it is gone.
void MetaRig::ForgetRuleCaches() {
  ArvMeta::EquipmentExtensions::ForgetNewEquipment();
  ArvMeta::HeroesSkinsExtensions::Forget();
  ArvMeta::RunesExtensions::Forget();
  ArvMeta::AsyncPvpArenaBuildingExtensions::Forget();
  ArvMeta::OffersExtensions::Forget();
}

}  // namespace Testing::App
