#pragma once

// Protocol classes and models of the message-protocol tests, fuzz bodies and
// benchmarks: every declaration kind, a group, an inherited protocol, and a
// second protocol for the multi factory.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol/Protocol.h"

namespace ProtocolTesting {

using NewProtocol::C2SMessageDecl;
using NewProtocol::C2SRawMessageDecl;
using NewProtocol::RRDecl;
using NewProtocol::S2CMessageDecl;
using NewProtocol::S2CRawMessageDecl;

class TestText final : public Serializer::IDataStruct {
 public:
  TestText() = default;
  TestText(std::string text, int32_t number) : Text(std::move(text)), Number(number) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::string Text;
  int32_t Number = 0;
};

class TestBlob final : public Serializer::IDataStruct {
 public:
  TestBlob() = default;
  explicit TestBlob(std::vector<uint8_t> data) : Data(std::move(data)) {}
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::vector<uint8_t> Data;
};

// Carries a polymorphic model: its index comes from the protocol's factory.
class TestEnvelope final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer& dst) override;
  std::unique_ptr<Serializer::IDataStruct> Inner;
};

// Nothing but the built-in Disconnect.
class EmptyTestProtocol final : public NewProtocol::Protocol {
 public:
  EmptyTestProtocol();
};

class RoomGroup final : public NewProtocol::SubProtocol {
 public:
  C2SMessageDecl<TestText> b;
  S2CMessageDecl<TestText> Joined;
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

class ChatTestProtocol : public NewProtocol::Protocol {
 public:
  ChatTestProtocol();

  C2SMessageDecl<TestText> Say;
  S2CMessageDecl<TestText> Told;
  C2SMessageDecl<TestEnvelope> Wrapped;
  C2SRawMessageDecl Upload;
  S2CRawMessageDecl Download;
  RRDecl<TestText, TestText> Echo;
  RRDecl<TestBlob, TestBlob> Fetch;
  RoomGroup A;
  C2SMessageDecl<TestText> AB;
  S2CMessageDecl<TestText> Ab;

  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

// Inherits every member and adds one.
class ChatTestProtocolV2 final : public ChatTestProtocol {
 public:
  C2SMessageDecl<TestBlob> Whisper;
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

// A second protocol behind the same server.
class OtherTestProtocol final : public NewProtocol::Protocol {
 public:
  OtherTestProtocol();
  RRDecl<TestText, TestText> Ask;
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

// A protocol whose name begins with OtherTestProtocol's.
class OtherTestProtocolLong final : public NewProtocol::Protocol {
 public:
  OtherTestProtocolLong();
  RRDecl<TestText, TestText> Ask;
  void EnumerateMembers(NewProtocol::MemberVisitor& visitor) override;
};

// Names the test protocols and models; idempotent.
void RegisterTestProtocolNames();

// A table of hashes of a protocol's models as they are now.
template <class TProtocol>
std::unique_ptr<NewProtocol::ModelsHashDB> HashTableOf() {
  auto table = std::make_unique<NewProtocol::ModelsHashDB>();
  NewProtocol::HashDbBuilder::Append<TProtocol>(*table);
  return table;
}

}  // namespace ProtocolTesting
