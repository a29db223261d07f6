/*
 * Turns an address string into a transport: the text before the first delimiter picks a registered
 * producer, and the rest is handed to it as parameters. Producers are kept by name, and the first
 * one under a name wins. The client factory fills itself once, on first use, from a table of
 * single producers and then from registration groups; a failing entry is logged and the next one
 * is tried. The producer map is used without a lock, so registration has to be finished before
 * several threads construct.
 */
#include "net/transport/TransportFactory.h"

#include <stdexcept>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/diag/PositionalFormat.h"
#include "log/Log.h"

namespace Transport {

// ---------------------------------------------------------------- TransportFactory

std::string_view TransportFactory::TransportType(std::string_view address) {
  // Splits at the first delimiter only: with D as the delimiter, "aDbDc" gives the type "a" and
  // the parameters "bDc". Both results are views into the address and live no longer than its
  // text.
  const size_t at = address.find(Delimiter);
  return at == std::string_view::npos ? std::string_view() : address.substr(0, at);
}

std::string_view TransportFactory::TransportParams(std::string_view address) {
  const size_t at = address.find(Delimiter);
  return at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
}

std::unique_ptr<ITransport> TransportFactory::Construct(std::string_view address, IPeriodicLogicRunner* logicRunner) {
  const std::string_view name = TransportType(address);
  // Covers an address without a delimiter as well as one that begins with it.
  if (name.empty()) return nullptr;
  const auto it = mProducers.find(std::string(name));
  if (it == mProducers.end()) return nullptr;
  try {
    // The producer also gets this factory, so it can construct a further transport from its
    // parameters.
    return it->second->Produce(TransportParams(address), *this, logicRunner);
  } catch (const std::exception& e) {
    // Producers do not throw; one that does builds nothing.
    Shared::Log::wtf(e);
    return nullptr;
  }
}

// The exceptions thrown here do not leave: they are caught below, logged and turned into false.
// The producer is moved only by the final emplace, so after a refused null, empty or duplicate
// name the caller's pointer is untouched.
bool TransportFactory::Register(std::unique_ptr<ITransportProducer>&& producer) {
  try {
    if (!producer) throw Shared::ArgumentNullException("producer");
    std::string name = producer->Name();
    if (name.empty()) throw Shared::ArgumentNullException("key");
    if (mProducers.count(name) != 0)
      throw Shared::ArgumentException("An item with the same key has already been added. Key: " + name);
    mProducers.emplace(std::move(name), std::move(producer));
    return true;
  } catch (const std::exception& e) {
    Shared::Log::wtf(e);
    return false;
  }
}

// ---------------------------------------------------------------- TransportFactoryRegistrator

bool TransportFactoryRegistrator::Register(std::unique_ptr<ITransportProducer> producer) {
  if (!producer) return false;
  // Taken before ownership moves. On success `keep` is empty and this refers to the object the
  // factory now owns; on refusal `keep` still holds it, but only until this method returns, so
  // listeners must not store the reference.
  ITransportProducer& ref = *producer;
  // Kept for the report when the factory refuses it.
  std::unique_ptr<ITransportProducer> keep = std::move(producer);
  const bool ok = mFactory->Register(std::move(keep));
  return Result(ok, keep ? *keep : ref);
}

bool TransportFactoryRegistrator::Result(bool isOk, ITransportProducer& producer) {
  if (isOk) {
    Successed.Invoke(producer);
  } else {
    Failed.Invoke(producer);
  }
  return isOk;
}

// ---------------------------------------------------------------- ClientTransportFactory

ClientTransportFactory& ClientTransportFactory::Instance() {
  // Built once, even with several threads calling, and never deleted, so it stays usable while
  // other statics are destroyed.
  static ClientTransportFactory* const instance = [] {
    size_t producers = 0;
    size_t groups = 0;
    // Fills the count that is passed on below; within one argument list the order of the two would
    // not be fixed.
    const ProducerEntry* p = Producers(producers);
    const RegistrationGroup* g = RegistrationGroups(groups);
    return new ClientTransportFactory(p, producers, g, groups);
  }();
  return *instance;
}

ClientTransportFactory::ClientTransportFactory(const ProducerEntry* producers, size_t producerCount,
                                               const RegistrationGroup* groups, size_t groupCount) {
  TransportFactoryRegistrator registrator(*this);
  // Added before the first registration, or early refusals would go unlogged.
  registrator.Failed.Add([](ITransportProducer& producer) {
    Shared::Log::e("Registration producer of type '{0}' failed.", Shared::TypeFullNameOf(typeid(producer)));
  });
  for (size_t i = 0; i < producerCount; ++i) {
    if (producers[i].Make == nullptr) continue;
    registrator.Register(producers[i].Make());
  }
  // Runs last, so a table producer keeps its name against a group's.
  RunGroups(groups, groupCount);
}

void ClientTransportFactory::RunGroups(const RegistrationGroup* groups, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const RegistrationGroup& group = groups[i];
    try {
      if (group.RegisterAll == nullptr) {
        Shared::Log::e("{0}: Can't find public static method '{1}()' in class '{2}'", mClassName, "RegisterAll",
                       group.Name);
        continue;
      }
      // The factory is still being constructed here, so a group must use the reference it gets:
      // calling Instance() would re-enter the static's initialisation.
      const RegistrationResult result = group.RegisterAll(*this);
      switch (result.Result) {
        case RegistrationResult::Kind::None:
          Shared::Log::e("{0}: Call '{1}::{2}()' returned null reference", mClassName, group.Name, "RegisterAll");
          break;
        case RegistrationResult::Kind::Bool:
          if (!result.Value) Shared::Log::e("{0}: Registration client transport producers failed", mClassName);
          break;
        case RegistrationResult::Kind::Other:
          Shared::Log::e("{0}: Call '{1}::{2}()' returned unexpected result type: {3}, expected type: {4}", mClassName,
                         group.Name, "RegisterAll", result.TypeName, "bool");
          break;
      }
    } catch (const std::exception& e) {
      const std::string message = Shared::FormatPositional(
          "{0}: Exception was occurred while register transport producers from nested type {1}\n",
          Shared::LogArgPack<std::string, std::string>(mClassName, group.Name).Span());
      Shared::Log::wtf(message, e);
    }
  }
}

std::unique_ptr<IAckRawClient> ClientTransportFactory::ConstructAckRawClient(std::string_view address,
                                                                            IPeriodicLogicRunner* logicRunner) {
  std::unique_ptr<IAckRawClient> client = ConstructAs<IAckRawClient>(address, logicRunner);
  // The failure is only logged; the caller still receives null and has to check for it.
  if (!client) Shared::Log::e("{0}: Can't construct client from address: {1}", mClassName, address);
  return client;
}

}  // namespace Transport
