#pragma once

// Test support: a zip archive of one deflated entry of zero bytes, written
// by hand so that its directory may declare any size. A gigabyte of zeros
// deflates to a few megabytes; making it holds one megabyte of the
// uncompressed data and deflates it once.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Testing {

inline std::vector<uint8_t> ZipOfZeros(const std::string& name, uint64_t actualBytes, uint64_t declaredBytes) {
  if (actualBytes > 0xFFFFFFFFull || declaredBytes > 0xFFFFFFFFull) throw std::invalid_argument("ZipOfZeros: sizes past 4 GiB");
  // A megabyte of zeros deflated once after a full flush stands on its own
  // (byte-aligned, no reference behind it), so the entry's data is that
  // piece repeated, the rest, and an empty final block.
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("ZipOfZeros: deflateInit2");
  }
  const std::vector<uint8_t> zeros(1u << 20, 0);
  const auto piece = [&](size_t size, int flush) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(1u << 16);
    z.next_in = const_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(size);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0 || z.avail_in != 0);
    return out;
  };
  const std::vector<uint8_t> mebibyte = piece(zeros.size(), Z_FULL_FLUSH);
  const std::vector<uint8_t> rest = piece(static_cast<size_t>(actualBytes % zeros.size()), Z_FULL_FLUSH);
  const std::vector<uint8_t> last = piece(0, Z_FINISH);
  deflateEnd(&z);
  std::vector<uint8_t> data;
  for (uint64_t i = 0; i < actualBytes / zeros.size(); ++i) data.insert(data.end(), mebibyte.begin(), mebibyte.end());
  data.insert(data.end(), rest.begin(), rest.end());
  data.insert(data.end(), last.begin(), last.end());

  // The checksum of the declared bytes: only the size lies.
  uLong crc = crc32(0, nullptr, 0);
  const uLong crcMiB = crc32(0, zeros.data(), static_cast<uInt>(zeros.size()));
  uint64_t crcLeft = declaredBytes;
  for (; crcLeft >= zeros.size(); crcLeft -= zeros.size()) crc = crc32_combine(crc, crcMiB, static_cast<z_off_t>(zeros.size()));
  crc = crc32_combine(crc, crc32(0, zeros.data(), static_cast<uInt>(crcLeft)), static_cast<z_off_t>(crcLeft));

  std::vector<uint8_t> zip;
  const auto u16 = [&](uint32_t v) {
    zip.push_back(uint8_t(v));
    zip.push_back(uint8_t(v >> 8));
  };
  const auto u32 = [&](uint64_t v) {
    u16(uint32_t(v & 0xFFFF));
    u16(uint32_t((v >> 16) & 0xFFFF));
  };
  const auto common = [&]() {
    u16(20);    // version needed
    u16(0);     // flags
    u16(8);     // deflate
    u16(0);     // time
    u16(0x21);  // 1980-01-01
    u32(crc);
    u32(data.size());
    u32(declaredBytes);
    u16(uint32_t(name.size()));
    u16(0);  // extra
  };
  u32(0x04034b50);
  common();
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), data.begin(), data.end());
  const uint64_t directory = zip.size();
  u32(0x02014b50);
  u16(20);  // made by
  common();
  u16(0);  // comment
  u16(0);  // disk
  u16(0);  // internal attributes
  u32(0);  // external attributes
  u32(0);  // local header's offset
  zip.insert(zip.end(), name.begin(), name.end());
  const uint64_t directorySize = zip.size() - directory;
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(1);
  u16(1);
  u32(directorySize);
  u32(directory);
  u16(0);
  return zip;
}

}  // namespace Testing
