#pragma once

// The engine's web form: named text fields sent as one multipart/form-data
// body (RFC 7578), in the order they were added. The boundary is random per
// form and is chosen again should a field ever hold it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Platform::Web {

class WebForm {
 public:
  WebForm();
  void AddField(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return mFields; }

  // "multipart/form-data; boundary=..."
  std::string ContentType() const;
  // The body: every field as a part with its Content-Disposition name.
  std::vector<uint8_t> Data() const;
  const std::string& Boundary() const { return mBoundary; }

 private:
  std::string mBoundary;
  std::vector<std::pair<std::string, std::string>> mFields;
};

}  // namespace Platform::Web
