/*
 * Rewrites text for logging by scanning it from front to back, without building a JSON or URL
 * structure, so input cut off in the middle can still be handled. MaskJson and MaskUrl share
 * IsSecretName, which compares whole names and respects case. FirstCharacters shortens valid UTF-8
 * without splitting a character.
 */
#include "client/app/account/SecretMask.h"

#include <algorithm>

namespace Client::Auth {

bool SecretMask::IsSecretName(std::string_view name) {
  return name == "accountKey" || name == "key" || name == "token" || name == "signature" || name == "salt";
}

namespace {

// The end of a JSON string that starts after its opening quote at `from`.
size_t JsonStringEnd(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size()) {
    if (text[i] == '\\') {
      // Stepping over the escaped character keeps the quote in \" from ending the string; a
      // backslash at the very end moves i past the text, and the text size is returned.
      i += 2;
      continue;
    }
    if (text[i] == '"') return i;
    ++i;
  }
  return text.size();
}

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string SecretMask::MaskJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  size_t i = 0;
  while (i < json.size()) {
    if (json[i] != '"') {
      out.push_back(json[i++]);
      continue;
    }
    const size_t end = JsonStringEnd(json, i + 1);
    const std::string_view name = json.substr(i + 1, end - i - 1);
    out.append(json.substr(i, std::min(end + 1, json.size()) - i));
    i = std::min(end + 1, json.size());
    // A member name is followed by ":"; a secret member's string value goes.
    size_t j = i;
    while (j < json.size() && IsJsonSpace(json[j])) ++j;
    if (j >= json.size() || json[j] != ':' || !IsSecretName(name)) continue;
    ++j;
    while (j < json.size() && IsJsonSpace(json[j])) ++j;
    // Only a string value is hidden; for anything else i still stands just after the name, and the
    // main loop copies what follows.
    if (j >= json.size() || json[j] != '"') continue;
    const size_t valueEnd = JsonStringEnd(json, j + 1);
    out.append(json.substr(i, j - i));
    out.append("\"***\"");
    // With the cut text {"key":"ab the value runs to the end of the text, and the output is
    // {"key":"***".
    i = std::min(valueEnd + 1, json.size());
  }
  return out;
}

std::string SecretMask::MaskUrl(std::string_view url) {
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  std::string out(url.substr(0, query + 1));
  std::string_view rest = url.substr(query + 1);
  bool first = true;
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (!first) out.push_back('&');
    first = false;
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && IsSecretName(pair.substr(0, eq))) {
      out.append(pair.substr(0, eq + 1));
      out.append("***");
    } else {
      out.append(pair);
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

std::string SecretMask::FirstCharacters(std::string_view text, size_t count) {
  size_t i = 0;
  size_t seen = 0;
  while (i < text.size() && seen < count) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len = 1;
    // The lead byte gives the length: for the bytes C3 A9 61 and a count of 1, C3 means two bytes,
    // so i ends at 2.
    if (c >= 0xF0) {
      len = 4;
    } else if (c >= 0xE0) {
      len = 3;
    } else if (c >= 0xC0) {
      len = 2;
    }
    i = std::min(text.size(), i + len);
    ++seen;
  }
  return std::string(text.substr(0, i));
}

}  // namespace Client::Auth
