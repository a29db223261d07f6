#pragma once

#include <cstddef>
#include <string>

namespace Shared::Storage {

// What reading a whole file under a size bound came to.
enum class BoundedRead { Read, Unreadable, TooLong };

// Reads the file at `path` into `text` in blocks and gives up as soon as it
// holds more than `maxBytes`, so that a huge file is never read whole. On
// anything but Read, `text` holds what was read so far.
BoundedRead ReadBoundedFile(const std::string& path, size_t maxBytes, std::string& text);

}  // namespace Shared::Storage
