#pragma once

// The body of the trusted_peer_frames fuzz target, shared with the test
// that replays its corpus and past crashes. The input is a run of chunks,
// each a header byte (the sender: its value modulo 3 picks the God team's
// peer, or one of the two players of the first team), a 16-bit
// little-endian length and that many bytes of an element buffer's byte
// form: a sync frame as that peer's synchronizer sends it, dependency
// vector first. Each chunk that decodes goes to the peer synchronizer of a
// trusted peer world of the second team's player, holding the world's own
// units (a hero of each player, an environment tower and minion), and the
// world ticks once after every chunk; its abilities step applies what was
// released, through the root's service wrappers (commands, casts, events,
// messages, the battle's finish) and the units' streams (position, impacts,
// shield, health, abilities, destruction).
//
// What must hold after every tick: no crash, leak, double release or hang;
// every unit's health within [0, its maximum], its position finite; and the
// battle ends from a frame's apply only when a peer of the God team sent it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Shared::Battle::Trusted::Fuzz {

struct TrustedPeerUnitState {
  int32_t Id = 0;
  bool Alive = false;
  int32_t Health = 0;
  int32_t MaxHealth = 0;
  int32_t Shield = 0;
  float X = 0;
  float Y = 0;
};

struct TrustedPeerFramesResult {
  // Chunks that decoded into a frame handed to the receiving peer.
  int32_t Frames = 0;
  // The receiving world has ended.
  bool Finished = false;
  // Battle finishes made while a frame of the God team's peer applied.
  int32_t FinishesFromGod = 0;
  // The receiving world's units at the end, in its repository's order.
  std::vector<TrustedPeerUnitState> Units;
};

// True when every check held; the fuzz target aborts on false. Never raises.
bool RunTrustedPeerFrames(const uint8_t* data, size_t size, TrustedPeerFramesResult* result = nullptr);

// Frames recorded from real peer worlds over the same units: 0 the first
// player's hero moving, 1 a shield and hits on it, 2 its cast and a
// respawn command, 3 the God peer destroying the environment's minion and
// finishing the battle, 4 the first player's peer finishing it, 5 the God
// peer's and the player's frames interleaved; then damaged copies: 6 seed
// 1 cut inside a chunk, 7 seed 5 with bytes flipped, 8 the God finish sent
// as the player's.
std::vector<std::vector<uint8_t>> TrustedPeerFramesSeeds();

}  // namespace Shared::Battle::Trusted::Fuzz
