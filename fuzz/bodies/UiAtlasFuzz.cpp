/*
 * Splits the input in two, parses the halves into an atlas twice and checks each sprite's
 * rectangle and edge pixels.
 */
#include "fuzz/bodies/UiAtlasFuzz.h"

#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "client/ui/framework/UIAtlas.h"

namespace Client::UI::Fuzz {

bool ReadUiAtlas(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string_view index = all.substr(0, cut);
  // Without a NUL the whole input is the index and the page is empty; npos must be tested first,
  // as npos + 1 wraps to 0.
  const std::vector<uint8_t> page =
      cut == std::string_view::npos ? std::vector<uint8_t>{} : std::vector<uint8_t>(data + cut + 1, data + size);
  std::unique_ptr<UIAtlas> atlas;
  try {
    atlas = UIAtlas::Parse(index, page);
  } catch (const std::exception&) {
    return true;
  }
  // Outside the try, so a throw on bytes accepted a moment ago escapes instead of counting as a
  // refusal.
  const std::unique_ptr<UIAtlas> again = UIAtlas::Parse(index, page);
  if (again->Names() != atlas->Names()) return false;
  for (const std::string& name : atlas->Names()) {
    const UIAtlas::Entry* e = atlas->Find(name);
    if (e == nullptr || e->x + e->w > atlas->Width() || e->y + e->h > atlas->Height()) return false;
    // Its corners read; beyond them nothing.
    atlas->PixelAt(name, 0, 0);
    atlas->PixelAt(name, e->w - 1, e->h - 1);
    if (atlas->PixelAt(name, e->w, 0) != 0) return false;
  }
  return true;
}

}  // namespace Client::UI::Fuzz
