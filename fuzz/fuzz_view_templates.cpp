// The view's template file and what the view builds of it: any bytes, as a
// damaged or hostile download would hold.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/ViewTemplatesFuzz.h"

CLIENT_FUZZ_TARGET(view_templates) {
  Client::Battle::View::Fuzz::ReadViewTemplateBytes(data, size);
  return 0;
}
