#pragma once

// Texts of requests and answers of the account server go to the log with
// their secrets hidden: the string values of the members "accountKey",
// "key", "token", "signature" and "salt" (and of query parameters of those
// names) are written as "***". The scan works on cut texts too, so a
// shortened log line never shows the start of a secret.

#include <cstddef>
#include <string>
#include <string_view>

namespace Client::Auth {

class SecretMask {
 public:
  static bool IsSecretName(std::string_view name);
  // The JSON text with every secret member's string value replaced.
  static std::string MaskJson(std::string_view json);
  // The URL with the values of secret query parameters replaced.
  static std::string MaskUrl(std::string_view url);
  // At most `count` characters (code points) of a UTF-8 text.
  static std::string FirstCharacters(std::string_view text, size_t count);
};

}  // namespace Client::Auth
