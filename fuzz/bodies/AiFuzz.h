#pragma once

// The bodies of the AI fuzz targets, shared with the test that replays
// their corpora and past crashes.
// - RunAiConfiguration: an AI configuration as peers send it; what reads
//   whole writes back to the same bytes.
// - RunAiTemplates: the templates blob as the client loads it.
// - RunAiTemplateStorage: a storage tree (XML) as a template, its root and
//   each folder under it: what reads writes a tree that reads to the same
//   record, and the bot's elements build from it.
// - RunAiWorld: the bytes are a small snapshot (positions and health, NaN
//   and infinities included, teams, visibility, slots, events) and a
//   template; 20 bots with the template's tree run over it for 50 ticks,
//   the units moving by what the bytes say. What must never happen is a
//   crash, a hang or more than one move, cast or waypoint command of a bot
//   in a tick.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

bool RunAiConfiguration(const uint8_t* data, size_t size);
// The AI templates blob: what loads writes out to a blob that loads to the
// same bytes again.
bool RunAiTemplates(const uint8_t* data, size_t size);
bool RunAiTemplateStorage(const uint8_t* data, size_t size);
bool RunAiWorld(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
