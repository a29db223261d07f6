/*
 * Loads a file into the caller's string in 64 KiB blocks, under a size limit.
 */
#include "core/storage/BoundedFile.h"

#include <fstream>

namespace Shared::Storage {

BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& text) {
  text.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return BoundedRead::Unreadable;
  char buffer[65536];
  // A partial last block makes read fail, so gcount decides whether bytes are still to be
  // appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, size_t(in.gcount()));
    if (text.size() > maxBytes) return BoundedRead::TooLong;
  }
  return in.bad() ? BoundedRead::Unreadable : BoundedRead::Read;
}

}  // namespace Shared::Storage
