#pragma once

// The view's art as the build draws it: one atlas image (PNG) of every
// sprite, each sprite's place in the atlas and its size in world units
// around its origin, and the rigs of the shown units (bones, slots, skins
// and clips) whose slots show those sprites. A rig refers to its bones,
// parts and skins by name; reading resolves them, and a rig that names one
// it lacks is left out with one line saying which (the others load).
//
// The file (little-endian): "VART", version u16; the atlas: width u16,
// height u16, PNG length u32 and bytes; sprite count u32 and per sprite its
// name, x, y, w, h (u16, pixels) and left, bottom, right, top (f32, units,
// y up); rig count u16 and per rig: name, mix (f32 seconds), bone count u16
// and bones (name, parent name, x, y, rotation, scale x, scale y: f32),
// slot count u16 and slots (name, bone name, part name), skin count u16 and
// skins (name, entry count u16, (slot name, part name) pairs), clip count
// u16 and clips (name, duration f32, event count u16 and events (name,
// time, int i32, float), timeline count u16 and timelines (kind u8, curve
// u8, bone name, key count u16, keys (time, a, b: f32))). A text is a u16
// length and UTF-8 bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SkeletalAnimation.h"

namespace Platform::Scene {

struct ArtSprite {
  std::string name;
  // Pixels in the atlas.
  uint16_t x = 0, y = 0, w = 0, h = 0;
  // World units around the sprite's origin, y up.
  float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
  bool operator==(const ArtSprite&) const = default;
};

// A rig as the file holds it: references by name.
struct ArtRig {
  struct Bone {
    std::string name;
    std::string parent;
    float x = 0.0f, y = 0.0f, rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
    bool operator==(const Bone&) const = default;
  };
  struct Slot {
    std::string name;
    std::string bone;
    std::string part;
    bool operator==(const Slot&) const = default;
  };
  struct Timeline {
    RigTimeline::Kind kind = RigTimeline::Kind::Rotate;
    RigCurve curve = RigCurve::Smooth;
    std::string bone;
    std::vector<RigKey> keys;
    bool operator==(const Timeline&) const = default;
  };
  struct Clip {
    std::string name;
    float duration = 0.0f;
    std::vector<SkeletonEvent> events;
    std::vector<Timeline> timelines;
    bool operator==(const Clip&) const;
  };
  std::string name;
  float mix = 0.0f;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<RigSkin> skins;
  std::vector<Clip> clips;
  bool operator==(const ArtRig&) const = default;
};

class ViewArt {
 public:
  static constexpr uint16_t VERSION = 1;
  static constexpr size_t MAX_TEXT = 1024;
  static constexpr int32_t MAX_ATLAS_SIDE = 8192;
  static constexpr size_t MAX_ITEMS = 65535;

  // The parts of a file.
  struct Contents {
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    std::vector<uint8_t> atlasPng;
    std::vector<ArtSprite> sprites;
    std::vector<ArtRig> rigs;
  };
  static std::vector<uint8_t> Write(const Contents& contents);

  // Replaces the art with the file's. False (and no art) when the bytes do
  // not read as a file, with the reason and the byte in `error`; a rig that
  // names a bone, part or skin it lacks, or whose bones do not come after
  // their parents, is left out and told in `rigErrors` ("rig 'X': ...").
  bool Read(const uint8_t* data, size_t size, std::string& error, std::vector<std::string>& rigErrors);

  int32_t AtlasWidth() const { return mContents.atlasWidth; }
  int32_t AtlasHeight() const { return mContents.atlasHeight; }
  // The atlas image: RGBA rows top down, decoded on first use; empty when
  // its PNG does not decode.
  const std::vector<uint8_t>& AtlasPixels() const;
  const std::vector<ArtSprite>& Sprites() const { return mContents.sprites; }
  // By name; a name with ".png" also finds the sprite named without it.
  const ArtSprite* FindSprite(std::string_view name) const;
  // The skeleton of a rig that read whole; null for any other name.
  const SkeletonData* FindRig(std::string_view name) const;
  size_t RigCount() const { return mRigs.size(); }

 private:
  Contents mContents;
  mutable std::vector<uint8_t> mPixels;
  mutable bool mDecoded = false;
  std::map<std::string, size_t, std::less<>> mSpriteIndex;
  std::map<std::string, std::unique_ptr<SkeletonData>, std::less<>> mRigs;
};

// The sprite a rig's part is drawn with under a skin: "<rig>/<part>@<skin>"
// when the art has it (the skin's colours), else "<rig>/<part>".
const ArtSprite* FindPartSprite(const ViewArt& art, std::string_view rig, std::string_view part,
                                std::string_view skin);

}  // namespace Platform::Scene
