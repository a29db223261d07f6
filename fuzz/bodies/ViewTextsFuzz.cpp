#include "fuzz/bodies/ViewTextsFuzz.h"

#include <string>
#include <string_view>

#include "app/view/HudOverlay.h"

namespace App::View::Fuzz {

bool ReadViewTexts(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string fault;
  const auto terms = ContentTexts::ReadTerms(text, "en", fault);
  if (!terms) return !fault.empty();
  std::string again;
  const auto second = ContentTexts::ReadTerms(text, "en", again);
  return fault.empty() && second && *second == *terms;
}

}  // namespace App::View::Fuzz
