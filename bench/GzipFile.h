#pragma once

// A gzip file's whole content, for the benchmarks that check what their
// writers made before timing them.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace BenchSupport {

// The inflated bytes of the gzip file at `path`; none when it does not open.
inline std::vector<uint8_t> Gunzipped(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  uint8_t buffer[16384];
  int read = 0;
  while ((read = gzread(file, buffer, sizeof(buffer))) > 0) out.insert(out.end(), buffer, buffer + read);
  gzclose(file);
  return out;
}

}  // namespace BenchSupport
