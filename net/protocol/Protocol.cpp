/*
 * Numbers a protocol's declarations by sorted name and condenses its model types into one MD5
 * hash. GetInfo looks in a process-wide cache and on a miss calls BuildInfo, which asks
 * Declarations for the list; that walks the members with an Enumerator. Each object keeps its own
 * list and info behind mLocker, while the cache has a lock of its own, and the two are not held
 * together here. Renaming a member can shift ids, and changing a model's printed name alters the
 * hash.
 */
#include "net/protocol/Protocol.h"

#include <algorithm>
#include <map>

#include "core/MD5Helper.h"
#include "log/Log.h"
#include "net/models/NetModels.h"
#include "serializer/naming/ModelNames.h"

namespace NewProtocol {

using Serializer::ModelNames;

bool DisconnectMessage::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mReason);
  return true;
}

Protocol::Protocol() = default;

namespace {

// Builds dotted names while walking nested groups: a declaration Send inside a group Chat is named
// "Chat.Send". The output holds plain pointers to members, so it is valid only as long as the
// protocol object lives.
class Enumerator final : public MemberVisitor {
 public:
  explicit Enumerator(std::vector<IDeclaration*>& out) : mOut(&out) {}
  void Member(std::string_view name, IDeclaration& declaration) override {
    declaration.SetName(mPrefix + std::string(name));
    mOut->push_back(&declaration);
  }
  void Member(std::string_view name, SubProtocol& group) override {
    const std::string saved = mPrefix;
    mPrefix += std::string(name) + ".";
    group.EnumerateMembers(*this);
    // Without this the next sibling would inherit the group's name.
    mPrefix = saved;
  }

 private:
  std::vector<IDeclaration*>* mOut;
  std::string mPrefix;
};

// Protocol infos by protocol class and model-hash table: a second table in
// the same process (a test server of another version) gets an info of its
// own.
struct InfoCache {
  std::mutex Lock;
  std::map<std::pair<std::type_index, const IModelsHashDB*>, ProtocolInfoPtr> Infos;
};

InfoCache& TheCache() {
  static InfoCache cache;
  return cache;
}

void SortByName(std::vector<TypeHandle>& types) {
  std::vector<std::pair<std::string, TypeHandle>> keyed;
  keyed.reserve(types.size());
  // Keys are computed once per type here rather than in each comparison of the sort.
  for (const TypeHandle& t : types) keyed.emplace_back(ModelNames::SortKeyOf(t.Index()), t);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return ModelNames::OrdinalLess(a.first, b.first); });
  types.clear();
  for (auto& [key, type] : keyed) types.push_back(type);
}

void AppendEntries(std::string& text, const std::vector<TypeHandle>& types, const IModelsHashDB& hashes) {
  std::string hash;
  for (const TypeHandle& type : types) {
    const std::string name = ModelNames::NameOf(type.Index());
    // Entries follow each other without a separator, as in "A:12B:34". A type without a hash is
    // logged and adds nothing to the text, though it stays in the model list.
    if (hashes.TryGetHash(type.Index(), hash)) {
      text += name;
      text += ':';
      text += hash;
    } else {
      Shared::Log::e("Unknown hash for type '{0}'", name);
    }
  }
}

}  // namespace

namespace Detail {
// The cache is keyed by the table's address, so a later table at the same address would otherwise
// be given the old infos. Protocols that already hold an info keep it through their shared
// pointer.
void ForgetProtocolInfos(const IModelsHashDB* table) {
  InfoCache& cache = TheCache();
  std::lock_guard<std::mutex> guard(cache.Lock);
  for (auto it = cache.Infos.begin(); it != cache.Infos.end();) {
    if (it->first.second == table) {
      it = cache.Infos.erase(it);
    } else {
      ++it;
    }
  }
}
}  // namespace Detail

const std::vector<IDeclaration*>& Protocol::Declarations() {
  // EnumerateMembers runs under this non-recursive lock, so an override must not call
  // Declarations.
  std::lock_guard<std::mutex> guard(mLocker);
  if (mDeclarationsBuilt) return mDeclarations;
  std::vector<IDeclaration*> list;
  Enumerator enumerator(list);
  enumerator.Member("Disconnect", static_cast<IDeclaration&>(Disconnect));
  EnumerateMembers(enumerator);
  std::stable_sort(list.begin(), list.end(), [](const IDeclaration* a, const IDeclaration* b) {
    return ModelNames::OrdinalLess(a->Name(), b->Name());
  });
  // Ids 0 to 65535 number 65536 entries; one more throws before the list is stored, so a later
  // call builds it again.
  if (list.size() > size_t(UINT16_MAX) + 1) {
    throw Shared::InvalidOperationException("A protocol holds more declarations than 16-bit ids can number");
  }
  mDeclarations = std::move(list);
  mDeclarationsBuilt = true;
  return mDeclarations;
}

ProtocolInfoPtr Protocol::BuildInfo(Protocol& protocol, const IModelsHashDB& modelHashes) {
  // The network stack's own models are named before anything asks.
  Shared::Protocol::RegisterNetModelNames();
  ModelTypeSet factory;
  ModelTypeSet nonFactory;
  for (IDeclaration* declaration : protocol.Declarations()) {
    declaration->FillFactoryModels(factory);
    declaration->FillNonFactoryModels(nonFactory);
  }
  protocol.FillModelTypes(factory);
  auto info = std::make_shared<ProtocolInfo>();
  info->FactoryModels = factory.Types();
  info->NonFactoryModels = nonFactory.Types();
  // Sorting before the text is built makes the hash independent of the order in which members were
  // enumerated.
  SortByName(info->FactoryModels);
  SortByName(info->NonFactoryModels);
  std::string text;
  text.reserve(1024);
  AppendEntries(text, info->FactoryModels, modelHashes);
  AppendEntries(text, info->NonFactoryModels, modelHashes);
  info->Hash = Shared::MD5Helper::GetMd5Hash(std::string_view(text));
  info->HashText = std::move(text);
  return info;
}

ProtocolInfoPtr Protocol::GetInfo(const IModelsHashDB& modelHashes) {
  // The acquire pairs with the release store below: a thread that sees true also sees mInfo, which
  // is not written again.
  if (mInfoSet.load(std::memory_order_acquire)) return mInfo;
  const auto key = std::make_pair(std::type_index(typeid(*this)), &modelHashes);
  InfoCache& cache = TheCache();
  ProtocolInfoPtr info;
  {
    std::lock_guard<std::mutex> guard(cache.Lock);
    const auto it = cache.Infos.find(key);
    if (it != cache.Infos.end()) info = it->second;
  }
  if (!info) {
    // Built outside the cache lock, so two threads may both compute it; emplace keeps the first
    // entry and both continue with that one.
    info = BuildInfo(*this, modelHashes);
    std::lock_guard<std::mutex> guard(cache.Lock);
    info = cache.Infos.emplace(key, info).first->second;
  }
  {
    std::lock_guard<std::mutex> guard(mLocker);
    if (!mInfoSet.load(std::memory_order_relaxed)) {
      mInfo = info;
      mInfoSet.store(true, std::memory_order_release);
    }
  }
  return mInfo;
}

}  // namespace NewProtocol
