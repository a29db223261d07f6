/*
 * Supplies the bodies behind the test models and protocols: the field order of each model, the
 * order in which a protocol shows its declarations to a visitor, and the names they are registered
 * under. The Serialize methods have no separate read and write paths, so one sequence of Add calls
 * serves both directions. The protocol constructors register the names, and ChatTestProtocolV2
 * gets this through its base's constructor.
 */
#include "testing/net/protocol/TestProtocols.h"

#include <mutex>

#include "net/models/NetModels.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/naming/ModelNames.h"

namespace ProtocolTesting {

bool TestText::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Text);
  dst.Add(Number);
  return true;
}

bool TestBlob::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(Data);
  return true;
}

// Returns what Add reports for the nested model, so a failure inside Inner reaches the caller.
bool TestEnvelope::Serialize(Serializer::IBinarySerializer& dst) { return dst.Add(Inner); }

EmptyTestProtocol::EmptyTestProtocol() { RegisterTestProtocolNames(); }

void RoomGroup::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, b);
  PROTOCOL_MEMBER(visitor, Joined);
}

// Inner of a TestEnvelope is declared only as IDataStruct, so Wrapped is given the concrete types
// here.
ChatTestProtocol::ChatTestProtocol()
    : Wrapped({Serializer::TypeHandle::Of<TestText>(), Serializer::TypeHandle::Of<TestBlob>()}) {
  RegisterTestProtocolNames();
}

void ChatTestProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  PROTOCOL_MEMBER(visitor, Say);
  PROTOCOL_MEMBER(visitor, Told);
  PROTOCOL_MEMBER(visitor, Wrapped);
  PROTOCOL_MEMBER(visitor, Upload);
  PROTOCOL_MEMBER(visitor, Download);
  PROTOCOL_MEMBER(visitor, Echo);
  PROTOCOL_MEMBER(visitor, Fetch);
  PROTOCOL_MEMBER(visitor, A);
  PROTOCOL_MEMBER(visitor, AB);
  PROTOCOL_MEMBER(visitor, Ab);
}

void ChatTestProtocolV2::EnumerateMembers(NewProtocol::MemberVisitor& visitor) {
  // The inherited members are visited first, which keeps their order from ChatTestProtocol and
  // puts Whisper last.
  ChatTestProtocol::EnumerateMembers(visitor);
  PROTOCOL_MEMBER(visitor, Whisper);
}

OtherTestProtocol::OtherTestProtocol() { RegisterTestProtocolNames(); }

void OtherTestProtocol::EnumerateMembers(NewProtocol::MemberVisitor& visitor) { PROTOCOL_MEMBER(visitor, Ask); }

OtherTestProtocolLong::OtherTestProtocolLong() { RegisterTestProtocolNames(); }

void OtherTestProtocolLong::EnumerateMembers(NewProtocol::MemberVisitor& visitor) { PROTOCOL_MEMBER(visitor, Ask); }

void RegisterTestProtocolNames() {
  static std::once_flag once;
  // Constructing several protocols calls this repeatedly; only the first call registers, and
  // concurrent callers wait until it has finished.
  std::call_once(once, [] {
    Shared::Protocol::RegisterNetModelNames();
    using Serializer::ModelNames;
    ModelNames::Register<TestText>("Testing.Protocol.TestText");
    ModelNames::Register<TestBlob>("Testing.Protocol.TestBlob");
    ModelNames::Register<TestEnvelope>("Testing.Protocol.TestEnvelope");
    ModelNames::Register<EmptyTestProtocol>("Testing.Protocol.EmptyTestProtocol");
    ModelNames::Register<ChatTestProtocol>("Testing.Protocol.ChatTestProtocol");
    ModelNames::Register<ChatTestProtocolV2>("Testing.Protocol.ChatTestProtocolV2");
    ModelNames::Register<OtherTestProtocol>("Testing.Protocol.OtherTestProtocol");
    ModelNames::Register<OtherTestProtocolLong>("Testing.Protocol.OtherTestProtocolLong");
  });
}

}  // namespace ProtocolTesting
