#pragma once

// The body of the MapXml fuzz target, shared with the test that replays its
// corpus and past crashes. A map file as storage XML. Bad input may be refused at any
// stage (a false load, a logged line, an error the loader passes on); what
// must never happen is a crash, a hang, a record that does not write back as
// it was read, or a failed read that changed what it read into.

#include <cstddef>
#include <cstdint>

namespace Shared::Battle::Common::Fuzz {

// True when every check held; the fuzz target aborts on false.
bool RunMapXml(const uint8_t* data, size_t size);

}  // namespace Shared::Battle::Common::Fuzz
