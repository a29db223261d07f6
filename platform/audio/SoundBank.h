#pragma once

// A bank of the game's sounds, made at build time by the audio generator
// from the content's recipes: named mono clips of 16-bit samples, each at
// its own rate and marked when it is made to loop (music). The file:
//
//   "SBNK", u16 version (1), u16 count, then per sound: u16 name length,
//   the name (UTF-8, 1 to MAX_NAME bytes, sorted, unique), u32 sample rate
//   (8000 to 96000), u8 flags (bit 0: loops), u32 samples (1 to MAX_SECONDS
//   at its rate), and the samples as little-endian signed 16-bit values.
//
// A file that breaks any of it reads as nothing, with the reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Sound.h"

namespace Platform::Audio {

class SoundBank {
 public:
  static constexpr uint16_t VERSION = 1;
  static constexpr size_t MAX_SOUNDS = 512;
  static constexpr size_t MAX_NAME = 128;
  static constexpr int32_t MIN_RATE = 8000;
  static constexpr int32_t MAX_RATE = 96000;
  static constexpr int32_t MAX_SECONDS = 120;

  struct Entry {
    std::string name;
    bool loop = false;
    std::shared_ptr<const SoundBuffer> sound;
  };

  // The bytes of a bank of `entries` (samples clamped to -1..1); empty with
  // the reason when an entry breaks the limits above.
  static std::vector<uint8_t> Write(std::vector<Entry> entries, std::string& error);
  // False with the reason (and an empty bank) for bytes that are no bank.
  bool Read(const uint8_t* data, size_t size, std::string& error);

  // Null for a name the bank lacks.
  std::shared_ptr<const SoundBuffer> Find(std::string_view name) const;
  const Entry* FindEntry(std::string_view name) const;
  const std::vector<Entry>& Entries() const { return mEntries; }

 private:
  // Sorted by name.
  std::vector<Entry> mEntries;
};

}  // namespace Platform::Audio
