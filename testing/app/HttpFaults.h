#pragma once

// What the HTTP doubles share in front of the offline servers: the
// request's query as one text and an answer cut short on the wire.

#include <httplib.h>

#include <memory>
#include <string>

namespace Testing::App {

// "a=1&b=2" in the request's parameter order.
inline std::string QueryText(const httplib::Request& request) {
  std::string query;
  for (const auto& [key, value] : request.params) {
    if (!query.empty()) query += '&';
    query += key + "=" + value;
  }
  return query;
}

// The answer announces its whole length and ends the connection after half
// of its body.
inline void CutBodyInHalf(httplib::Response& response) {
  auto body = std::make_shared<std::string>(response.body);
  std::string type = response.get_header_value("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  response.body.clear();
  response.headers.erase("Content-Type");
  response.set_content_provider(body->size(), type, [body](size_t offset, size_t, httplib::DataSink& sink) {
    const size_t half = body->size() / 2;
    if (offset < half) sink.write(body->data() + offset, half - offset);
    return offset < half;
  });
}

}  // namespace Testing::App
