// Any bytes as the ban text of a meta disconnect.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AccountAnswersFuzz.h"

CLIENT_FUZZ_TARGET(meta_ban_data) {
  Client::Fuzz::MetaBanDataInput(data, size);
  return 0;
}
