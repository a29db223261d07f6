#pragma once

// A 32-bit flag word with bit and mask operations, as operations on a plain
// word and as a small object. Bit numbers are taken modulo 32. Plain
// read-modify-write steps, not atomic.

#include <cstdint>

namespace Shared {

class CFlags {
 public:
  // Operations on a plain word.
  static constexpr uint32_t GetBitMask(uint8_t bit) { return 1u << (bit & 31u); }
  static constexpr uint32_t SetBit(uint32_t flag, uint8_t bit) { return flag | GetBitMask(bit); }
  static constexpr uint32_t SetFlags(uint32_t flag, uint32_t mask) { return flag | mask; }
  static constexpr uint32_t ClearBit(uint32_t flag, uint8_t bit) { return flag & ~GetBitMask(bit); }
  static constexpr uint32_t ClearFlags(uint32_t flag, uint32_t mask) { return flag & ~mask; }
  static constexpr uint32_t InvertBit(uint32_t flag, uint8_t bit) { return flag ^ GetBitMask(bit); }
  static constexpr uint32_t InvertFlags(uint32_t flag, uint32_t mask) { return flag ^ mask; }
  static constexpr bool IsBit(uint32_t flags, uint8_t bit) { return (flags & GetBitMask(bit)) != 0; }
  // Any bit of the mask set.
  static constexpr bool HasFlags(uint32_t flag, uint32_t mask) { return (flag & mask) != 0; }
  // Sets or clears the bit; true when its state changed.
  static constexpr bool ChangeBit(uint32_t& flag, uint8_t bit, bool set) {
    const bool was = IsBit(flag, bit);
    flag = set ? SetBit(flag, bit) : ClearBit(flag, bit);
    return was != set;
  }
  // Sets or clears every mask bit; `set` XOR (any mask bit was set before).
  static constexpr bool ChangeFlags(uint32_t& flag, uint32_t mask, bool set) {
    const bool any = HasFlags(flag, mask);
    flag = set ? SetFlags(flag, mask) : ClearFlags(flag, mask);
    return set != any;
  }
  static constexpr void GetWords(uint32_t data, uint16_t& hiWord, uint16_t& loWord) {
    hiWord = GetHiWord(data);
    loWord = GetLoWord(data);
  }
  static constexpr uint16_t GetHiWord(uint32_t data) { return static_cast<uint16_t>(data >> 16); }
  static constexpr uint16_t GetLoWord(uint32_t data) { return static_cast<uint16_t>(data & 0xFFFFu); }
  static constexpr void GetBytes(uint16_t data, uint8_t& hiByte, uint8_t& loByte) {
    hiByte = GetHiByte(data);
    loByte = GetLoByte(data);
  }
  static constexpr uint8_t GetHiByte(uint16_t data) { return static_cast<uint8_t>(data >> 8); }
  static constexpr uint8_t GetLoByte(uint16_t data) { return static_cast<uint8_t>(data & 0xFFu); }

  // The object form.
  constexpr CFlags() = default;
  constexpr CFlags(const CFlags& from) = default;
  constexpr explicit CFlags(uint32_t flags) : mFlags(flags) {}
  constexpr CFlags& operator=(const CFlags&) = default;

  constexpr uint32_t Flags() const { return mFlags; }
  constexpr void Init(uint32_t mask) { mFlags = mask; }
  constexpr void Clear() { mFlags = 0; }
  constexpr void SetFlags(uint32_t mask) { mFlags |= mask; }
  constexpr void Clear(uint32_t mask) { mFlags &= ~mask; }
  constexpr void Invert(uint32_t mask) { mFlags ^= mask; }
  constexpr void SetBit(uint8_t bit) { mFlags = SetBit(mFlags, bit); }
  constexpr void ClearBit(uint8_t bit) { mFlags = ClearBit(mFlags, bit); }
  constexpr void InvertBit(uint8_t bit) { mFlags = InvertBit(mFlags, bit); }
  constexpr bool ChangeBit(uint8_t bit, bool set) { return ChangeBit(mFlags, bit, set); }
  constexpr bool Is(uint32_t mask) const { return HasFlags(mFlags, mask); }
  constexpr bool IsBit(uint8_t bit) const { return IsBit(mFlags, bit); }

  constexpr bool operator==(const CFlags&) const = default;

 private:
  uint32_t mFlags = 0;
};

}  // namespace Shared
