/*
 * Collects text fields and writes them out as one multipart body, replacing the random boundary
 * whenever a field contains it.
 */
#include "platform/web/WebForm.h"

#include <random>

namespace Platform::Web {

namespace {
std::string RandomBoundary() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string b = "----form-";
  // The array's size counts the closing zero byte, so one is taken off to draw from the 62
  // characters.
  for (int i = 0; i < 32; ++i) b += digits[rng() % (sizeof(digits) - 1)];
  return b;
}
// A field name in a quoted header parameter: quotes and line breaks escaped
// as browsers do, so a name cannot end the header.
std::string QuotedName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}
}  // namespace

WebForm::WebForm() : mBoundary(RandomBoundary()) {}

void WebForm::AddField(std::string name, std::string value) {
  mFields.emplace_back(std::move(name), std::move(value));
  // All fields are searched after each addition, since a newly drawn boundary could occur in an
  // earlier one.
  auto holds = [this] {
    for (const auto& [n, v] : mFields) {
      if (n.find(mBoundary) != std::string::npos || v.find(mBoundary) != std::string::npos) return true;
    }
    return false;
  };
  while (holds()) mBoundary = RandomBoundary();
}

std::string WebForm::ContentType() const { return "multipart/form-data; boundary=" + mBoundary; }

// Values go in unescaped, which works because AddField keeps the boundary out of them. Without
// fields the body is just the closing line.
std::vector<uint8_t> WebForm::Data() const {
  std::string body;
  for (const auto& [name, value] : mFields) {
    body += "--" + mBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + QuotedName(name) + "\"\r\n\r\n";
    body += value;
    body += "\r\n";
  }
  // The two dashes after the boundary mark the end of the whole body.
  body += "--" + mBoundary + "--\r\n";
  return std::vector<uint8_t>(body.begin(), body.end());
}

}  // namespace Platform::Web
