#include "client/app/hooks/Texts.h"

#include <mutex>

namespace Client::Hooks {

namespace {

struct Localizer {
  std::mutex Lock;
  std::function<std::string(std::string_view)> Lookup;
};

Localizer& TheLocalizer() {
  static Localizer localizer;
  return localizer;
}

}  // namespace

std::string Localize(std::string_view term) {
  std::function<std::string(std::string_view)> lookup;
  {
    Localizer& l = TheLocalizer();
    std::lock_guard<std::mutex> guard(l.Lock);
    lookup = l.Lookup;
  }
  if (lookup) return lookup(term);
  return "!&?[" + std::string(term) + "]?&!";
}

void SetLocalizer(std::function<std::string(std::string_view)> localizer) {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  l.Lookup = std::move(localizer);
}

bool HasLocalizer() {
  Localizer& l = TheLocalizer();
  std::lock_guard<std::mutex> guard(l.Lock);
  return static_cast<bool>(l.Lookup);
}

std::string ReplaceArgument(std::string text, int32_t index, std::string_view value) {
  const std::string placeholder = "{" + std::to_string(index) + "}";
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

}  // namespace Client::Hooks
