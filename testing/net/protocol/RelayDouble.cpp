/*
 * Runs one relay battle for a test and lets the test disturb it while it runs. Calls such as Hold,
 * Forge and Drop return at once: each posts its change as work to the relay, so faults are set up
 * in the same sequence as the work around them. TakeFrame consults those faults for a sender's
 * frame and decides whether it is kept, relabelled or passed on. The journal has its own lock,
 * because the test reads it while the relay adds to it.
 */
#include "testing/net/protocol/RelayDouble.h"

namespace ProtocolTesting {

using Shared::Buffer::IMemoryBufferHolder;

// If AddBattle gives no id, mBattle becomes 0 and Start returns false without starting the relay.
RelayDouble::RelayDouble(std::string clientAddressTemplate, std::vector<RelayParticipant> participants,
                         RelayScript script)
    : mRelay(std::make_unique<Servers::Relay::RelayServer>(std::move(clientAddressTemplate))) {
  mRelay->SetRefusedNote([this] { Note("refused a connection"); });
  // The test's keys may be anything but empty or repeated.
  mBattle = mRelay->AddBattle(std::move(participants), std::move(script), this).value_or(0);
}

RelayDouble::~RelayDouble() {
  mRelay->Stop();
  mRelay->Post([this] {
    // Frames still held were never forwarded, so their references are dropped here or the buffers
    // would leak.
    for (auto& [peer, fault] : mFaults) {
      for (IMemoryBufferHolder* frame : fault.HeldFrames) frame->Release();
      fault.HeldFrames.clear();
    }
  });
  mRelay.reset();
}

bool RelayDouble::Start() { return mBattle != 0 && mRelay->Start(); }
std::string RelayDouble::ClientAddress() const { return mRelay->ClientAddress(); }
const NewProtocol::ModelsHashDB* RelayDouble::HashTable() const { return mRelay->HashTable(); }

void RelayDouble::Note(const std::string& line) {
  std::lock_guard<std::mutex> guard(mJournalLock);
  mJournal.push_back(line);
}

// True means the frame and its reference now belong to HeldFrames; false leaves it with the caller
// to forward. Holding is checked before the label, so a held frame keeps its own role byte until
// Release.
bool RelayDouble::TakeFrame(size_t peer, IMemoryBufferHolder* frame) {
  auto fault = mFaults.find(peer);
  if (fault == mFaults.end()) return false;
  if (fault->second.Held) {
    fault->second.HeldFrames.push_back(frame);
    return true;
  }
  if (fault->second.Label) {
    // The role byte is the stream's first element.
    Shared::Buffer::IMemoryBuffer* buffer = frame->ShowBufferUnsafe();
    (void)buffer->PopFirst();
    // With Label 7, a frame of 2, 10, 20 goes out as 7, 10, 20.
    buffer->PushByte(*fault->second.Label, true);
  }
  return false;
}

void RelayDouble::Send(PlayerRole to, RelayPhase phase) {
  mRelay->Post([this, to, phase] {
    if (auto index = mRelay->IndexOf(mBattle, to)) mRelay->SendPhase(mBattle, *index, phase);
  });
}

void RelayDouble::FailBattle(FailBattleReason reason) {
  mRelay->Post([this, reason] { mRelay->FailBattle(mBattle, reason); });
}

void RelayDouble::Hold(PlayerRole sender) {
  mRelay->Post([this, sender] {
    if (auto index = mRelay->IndexOf(mBattle, sender)) mFaults[*index].Held = true;
  });
}

void RelayDouble::Release(PlayerRole sender) {
  mRelay->Post([this, sender] {
    auto index = mRelay->IndexOf(mBattle, sender);
    if (!index) return;
    Fault& fault = mFaults[*index];
    // Must be cleared before the loop: otherwise TakeFrame would queue each frame again and the
    // loop would never end.
    fault.Held = false;
    while (!fault.HeldFrames.empty()) {
      IMemoryBufferHolder* frame = fault.HeldFrames.front();
      fault.HeldFrames.pop_front();
      // Relabelled as it would have been on its way.
      (void)TakeFrame(*index, frame);
      mRelay->Forward(mBattle, *index, frame);
    }
  });
}

// The label stays for later frames, and also applies to frames already held when Release runs.
void RelayDouble::Relabel(PlayerRole sender, uint8_t roleByte) {
  mRelay->Post([this, sender, roleByte] {
    if (auto index = mRelay->IndexOf(mBattle, sender)) mFaults[*index].Label = roleByte;
  });
}

void RelayDouble::Forge(PlayerRole to, IMemoryBufferHolder* payload) {
  mRelay->Post([this, to, payload] {
    auto index = mRelay->IndexOf(mBattle, to);
    if (!index) {
      // No participant has this role, so the reference handed to Forge ends here.
      payload->Release();
      return;
    }
    if (mRelay->SendIncoming(mBattle, *index, payload)) Note("forged stream -> " + to.ToString());
  });
}

void RelayDouble::Drop(PlayerRole role) {
  mRelay->Post([this, role] {
    auto index = mRelay->IndexOf(mBattle, role);
    if (!index) return;
    // The stop's own lines come in later work, after this one.
    if (mRelay->Drop(mBattle, *index)) Note("dropping " + role.ToString());
  });
}

std::vector<std::string> RelayDouble::Journal() {
  std::lock_guard<std::mutex> guard(mJournalLock);
  return mJournal;
}

// Read directly, not posted, so the effect of a call just made may not show yet; poll through
// WaitFor.
int32_t RelayDouble::FramesFrom(PlayerRole sender) { return mRelay->Figures(mBattle, sender).FramesIn; }
int32_t RelayDouble::FramesForwarded(PlayerRole sender) { return mRelay->Figures(mBattle, sender).FramesOut; }
int32_t RelayDouble::ResultsFrom(PlayerRole role) { return mRelay->Figures(mBattle, role).Results; }
bool RelayDouble::IsConnected(PlayerRole role) { return mRelay->Figures(mBattle, role).Connected; }

bool RelayDouble::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return mRelay->WaitFor(done, timeout);
}

// Matches the whole line anywhere in the journal, so an earlier identical line satisfies it at
// once.
bool RelayDouble::WaitForLine(const std::string& line) {
  return WaitFor([&] {
    for (const std::string& l : Journal()) {
      if (l == line) return true;
    }
    return false;
  });
}

}  // namespace ProtocolTesting
