// Any bytes as the account server's answers, read by every model and handled by the authorization state.
#include "fuzz/FuzzTarget.h"
#include "fuzz/bodies/AccountAnswersFuzz.h"

CLIENT_FUZZ_TARGET(account_answers) {
  Client::Fuzz::AccountAnswerInput(data, size);
  return 0;
}
