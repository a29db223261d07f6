#pragma once

// Transports from address strings. An address is a producer name, "|" and
// the producer's params; a layer's params are its own settings, ":" and the
// nested address, so the leftmost name is the outermost layer. A chain is
// built whole or not at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Event.h"
#include "net/transport/Abstractions.h"

namespace Transport {

using Abstractions::IAckRawClient;
using Abstractions::ITransport;
using Abstractions::ITransportFactory;
using Abstractions::ITransportFactoryCtl;
using Abstractions::ITransportProducer;

class TransportFactory : public virtual ITransportFactoryCtl {
 public:
  static constexpr char Delimiter = '|';

  TransportFactory() = default;
  TransportFactory(const TransportFactory&) = delete;
  TransportFactory& operator=(const TransportFactory&) = delete;

  // Null, without a log line, when no producer has the address's name;
  // otherwise whatever the producer yields.
  std::unique_ptr<ITransport> Construct(std::string_view address, IPeriodicLogicRunner* logicRunner) override;
  // Refuses (false, reported through the facade's wtf) a missing or taken
  // name; the producer is then left with the caller.
  bool Register(std::unique_ptr<ITransportProducer>&& producer) override;

  // The two halves of the grammar: the name before the first '|' (empty
  // without one) and everything after it.
  static std::string_view TransportType(std::string_view address);
  static std::string_view TransportParams(std::string_view address);

  // Construct, cast to the wanted kind (null when it is not).
  template <class T>
  std::unique_ptr<T> ConstructAs(std::string_view address, IPeriodicLogicRunner* logicRunner) {
    std::unique_ptr<ITransport> transport = Construct(address, logicRunner);
    if (auto* typed = dynamic_cast<T*>(transport.get())) {
      transport.release();
      return std::unique_ptr<T>(typed);
    }
    return nullptr;
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<ITransportProducer>> mProducers;
};

// Constructs a producer's transport of the wanted kind through `factory`,
// for wrapping producers; null when the nested address builds nothing or
// something of another kind.
template <class T>
std::unique_ptr<T> ConstructNested(ITransportFactory& factory, std::string_view address,
                                   IPeriodicLogicRunner* logicRunner) {
  std::unique_ptr<ITransport> transport = factory.Construct(address, logicRunner);
  if (auto* typed = dynamic_cast<T*>(transport.get())) {
    transport.release();
    return std::unique_ptr<T>(typed);
  }
  return nullptr;
}

class TransportFactoryRegistrator {
 public:
  explicit TransportFactoryRegistrator(ITransportFactoryCtl& factory) : mFactory(&factory) {}

  template <class TProducer>
  bool Register() {
    return Register(std::make_unique<TProducer>());
  }
  bool Register(std::unique_ptr<ITransportProducer> producer);
  // Raises Successed or Failed with the producer and returns isOk.
  bool Result(bool isOk, ITransportProducer& producer);

  Shared::Event<ITransportProducer&> Successed;
  Shared::Event<ITransportProducer&> Failed;

 private:
  ITransportFactoryCtl* mFactory;
};

// The client's process-wide factory with the client producers of every
// transport kind.
class ClientTransportFactory final : public TransportFactory {
 public:
  // What a registration group's RegisterAll answered.
  struct RegistrationResult {
    enum class Kind { None, Bool, Other };
    Kind Result = Kind::None;
    bool Value = false;
    std::string TypeName;  // of an Other result
  };
  // A named group of further producers; without RegisterAll it is reported.
  struct RegistrationGroup {
    const char* Name;
    RegistrationResult (*RegisterAll)(TransportFactory& factory);
  };
  // One built-in client producer: its name and its maker (null while that
  // transport kind is not part of the client).
  struct ProducerEntry {
    const char* Name;
    std::unique_ptr<ITransportProducer> (*Make)();
  };

  static ClientTransportFactory& Instance();

  // Null, with the error "{0}: Can't construct client from address: {1}",
  // unless the address builds an acknowledged raw client.
  std::unique_ptr<IAckRawClient> ConstructAckRawClient(std::string_view address, IPeriodicLogicRunner* logicRunner);

  // The built-in producers in registration order and the registration
  // groups; each later transport kind fills its entry of these tables.
  static const ProducerEntry* Producers(size_t& count);
  static const RegistrationGroup* RegistrationGroups(size_t& count);

  // Registers the producers and runs the groups (what Instance does once);
  // public so that a test can build its own.
  ClientTransportFactory(const ProducerEntry* producers, size_t producerCount, const RegistrationGroup* groups,
                         size_t groupCount);

 private:
  void RunGroups(const RegistrationGroup* groups, size_t count);

  std::string mClassName = "ClientTransportFactory";
};

}  // namespace Transport
