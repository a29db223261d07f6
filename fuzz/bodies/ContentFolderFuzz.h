#pragma once

// The body of the content folder fuzz target, shared with the test that
// replays its corpus and past crashes. A valid content folder
// (testing/trusted/ContentFolder.h) is written once; the first byte picks
// one of its seven files (in the order ContentFolder::Files gives) whose
// bytes the rest replaces, or, for the eighth choice, the text the rest
// holds becomes the mission's map path. Then the content check runs. It may
// report any number of faults; what must never happen is a crash, a hang, a
// leak, a line that names no file of the folder, a passing check on a map
// path outside the folder, or a fault when nothing was changed.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Trusted::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunContentFolder(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Trusted::Fuzz
