#pragma once

// Protocol classes: declarations and groups of declarations as members, the
// built-in Disconnect message, the sorted declaration list that numbers them
// and the protocol info (model types and hash) both ends derive from it.
//
// A protocol class lists its public members in EnumerateMembers with
// PROTOCOL_MEMBER(visitor, Member): a declaration is named by its member
// name, a group (a SubProtocol member) adds "Member." in front of its own
// members' names. A class derived from another protocol class calls its
// base's EnumerateMembers first; Disconnect is always part of it.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "net/protocol/Declarations.h"
#include "net/protocol/ModelHashes.h"

namespace NewProtocol {

class SubProtocol;

class MemberVisitor {
 public:
  virtual ~MemberVisitor() = default;
  virtual void Member(std::string_view name, IDeclaration& declaration) = 0;
  virtual void Member(std::string_view name, SubProtocol& group) = 0;
};

#define PROTOCOL_MEMBER(visitor, member) (visitor).Member(#member, member)

class SubProtocol {
 public:
  virtual ~SubProtocol() = default;
  // Extra factory model types (empty by default).
  virtual void FillModelTypes(ModelTypeSet& types) { (void)types; }
  // Every public declaration and group member, in any order.
  virtual void EnumerateMembers(MemberVisitor& visitor) { (void)visitor; }
};

struct ProtocolInfo {
  // 32 lower-case hexadecimal digits.
  std::string Hash;
  // Sorted by printed name (ordinal); a factory model's index is its position.
  std::vector<TypeHandle> FactoryModels;
  std::vector<TypeHandle> NonFactoryModels;
  // The text the hash digests (for diagnostics).
  std::string HashText;
};
using ProtocolInfoPtr = std::shared_ptr<const ProtocolInfo>;

class IProtocol {
 public:
  virtual ~IProtocol() = default;
  virtual const std::vector<IDeclaration*>& Declarations() = 0;
  virtual ProtocolInfoPtr GetInfo(const IModelsHashDB& modelHashes) = 0;
};

// The built-in message a leaving client sends with its reason.
class DisconnectMessage final : public Serializer::IDataStruct {
 public:
  DisconnectMessage() = default;
  explicit DisconnectMessage(std::string reason) : mReason(std::move(reason)) {}
  const std::string& Reason() const { return mReason; }
  // The reason as one string.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 private:
  std::string mReason;
};

class Protocol : public SubProtocol, public IProtocol {
 public:
  Protocol();
  Protocol(const Protocol&) = delete;
  Protocol& operator=(const Protocol&) = delete;

  C2SMessageDecl<DisconnectMessage> Disconnect;

  // Sorted by name (ordinal); a declaration's id is its index. Built once,
  // naming every declaration.
  const std::vector<IDeclaration*>& Declarations() override;
  // Computed once per protocol class and model-hash table in the process,
  // then kept by this object. Raises Shared::InvalidOperationException for
  // a model type without a printed name.
  ProtocolInfoPtr GetInfo(const IModelsHashDB& modelHashes) override;

  template <class TProtocol>
  static ProtocolInfoPtr GetProtocolInfo(const IModelsHashDB& hashDB) {
    TProtocol protocol;
    return protocol.GetInfo(hashDB);
  }
  template <class TProtocol>
  static std::string GetProtocolHash(const IModelsHashDB& hashDB) {
    return GetProtocolInfo<TProtocol>(hashDB)->Hash;
  }

  // The info itself, not cached: what GetInfo computes for a protocol object.
  static ProtocolInfoPtr BuildInfo(Protocol& protocol, const IModelsHashDB& modelHashes);

 private:
  std::mutex mLocker;
  std::vector<IDeclaration*> mDeclarations;
  bool mDeclarationsBuilt = false;
  std::atomic<bool> mInfoSet{false};
  ProtocolInfoPtr mInfo;
};

template <class TProtocol>
void HashDbBuilder::Append(ModelsHashDB& db) {
  const ProtocolInfoPtr info = Protocol::GetProtocolInfo<TProtocol>(VoidHashDB::Instance());
  for (const TypeHandle& type : info->FactoryModels) Append(db, type);
  for (const TypeHandle& type : info->NonFactoryModels) Append(db, type);
}

// The operations application code calls on declarations, one per direction.
namespace Client {
struct MessageDeclExt {
  template <class T>
  static void Send(C2SMessageDecl<T>& decl, T& message) {
    decl.Send(message);
  }
  template <class T>
  static void Register(S2CMessageDecl<T>& decl, typename IReceiver<T>::Processor callback) {
    decl.SetProcessor(std::move(callback));
  }
};
struct RawMessageDeclExt {
  static SendResult Send(C2SRawMessageDecl& decl, IMemoryBufferHolder* buffer) { return decl.Send(buffer); }
  static void Register(S2CRawMessageDecl& decl, IRawReceiver::Processor callback) {
    decl.SetProcessor(std::move(callback));
  }
};
struct RRDeclExt {
  template <class TRequest, class TResponse>
  static void Request(IRequester<TRequest, TResponse>& decl, TRequest& request,
                      typename IRequester<TRequest, TResponse>::OnResponse onResponse,
                      typename IRequester<TRequest, TResponse>::OnFail onFail) {
    decl.Request(request, std::move(onResponse), std::move(onFail));
  }
};
}  // namespace Client

namespace Server {
struct MessageDeclExt {
  template <class T>
  static void Send(S2CMessageDecl<T>& decl, T& message) {
    decl.Send(message);
  }
  template <class T>
  static void Register(C2SMessageDecl<T>& decl, typename IReceiver<T>::Processor callback) {
    decl.SetProcessor(std::move(callback));
  }
};
struct RawMessageDeclExt {
  static SendResult Send(S2CRawMessageDecl& decl, IMemoryBufferHolder* buffer) { return decl.Send(buffer); }
  static void Register(C2SRawMessageDecl& decl, IRawReceiver::Processor callback) {
    decl.SetProcessor(std::move(callback));
  }
};
struct RRDeclExt {
  template <class TRequest, class TResponse>
  static void SetProcessor(RRDecl<TRequest, TResponse>& decl,
                           typename IResponder<TRequest, TResponse>::Processor callback) {
    decl.SetProcessor(std::move(callback));
  }
};
}  // namespace Server

}  // namespace NewProtocol
