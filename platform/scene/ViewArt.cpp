/*
 * Reads and writes a binary art file of one PNG atlas, sprite rectangles and rigs, and finds
 * sprites and skeletons by name. Read parses into a local Contents and takes it over only once the
 * whole file has passed; then it indexes the sprites and has Resolve turn the rigs' text names
 * into bone indexes. Damaged bytes refuse the file, while a rig that cannot be resolved is
 * reported and left out. Write must keep the field order of Read and ReadRig, as the format
 * carries no field tags.
 */
#include "platform/scene/ViewArt.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/image/Png.h"
#include "platform/scene/RecordBytes.h"

namespace Platform::Scene {

namespace {

constexpr uint8_t ART_MAGIC[4] = {'V', 'A', 'R', 'T'};

// Fills one rig in file order and returns early once the reader has failed, leaving the rig half
// filled; Read then drops the whole Contents. Names stay text here and are checked later by
// Resolve.
void ReadRig(RecordReader& r, ArtRig& rig) {
  rig.name = r.Text();
  rig.mix = r.F32();
  // The range test is negated so that NaN is refused too. The position steps back 4 bytes to where
  // the float began.
  if (!r.failed() && !(rig.mix >= 0.0f && rig.mix <= 10.0f)) r.Fail("a mix outside 0 to 10 seconds", r.at() - 4);
  rig.bones.resize(r.Count16(30));
  for (ArtRig::Bone& b : rig.bones) {
    b.name = r.Text();
    b.parent = r.Text();
    b.x = r.F32();
    b.y = r.F32();
    b.rotation = r.F32();
    b.scaleX = r.F32();
    b.scaleY = r.F32();
    if (r.failed()) return;
  }
  rig.slots.resize(r.Count16(6));
  for (ArtRig::Slot& s : rig.slots) {
    s.name = r.Text();
    s.bone = r.Text();
    s.part = r.Text();
    if (r.failed()) return;
  }
  rig.skins.resize(r.Count16(4));
  for (RigSkin& s : rig.skins) {
    s.name = r.Text();
    s.parts.resize(r.Count16(4));
    for (auto& [slot, part] : s.parts) {
      slot = r.Text();
      part = r.Text();
    }
    if (r.failed()) return;
  }
  rig.clips.resize(r.Count16(10));
  for (ArtRig::Clip& c : rig.clips) {
    c.name = r.Text();
    c.duration = r.F32();
    if (!r.failed() && c.duration < 0.0f) r.Fail("a clip of negative length", r.at() - 4);
    c.events.resize(r.Count16(14));
    for (SkeletonEvent& e : c.events) {
      e.name = r.Text();
      e.time = r.F32();
      // The sign survives the trip through unsigned: Write stores -1 as 0xFFFFFFFF and this cast
      // brings -1 back.
      e.intValue = static_cast<int32_t>(r.U32());
      e.floatValue = r.F32();
    }
    c.timelines.resize(r.Count16(6));
    for (ArtRig::Timeline& t : c.timelines) {
      const size_t kindAt = r.at();
      const uint8_t kind = r.U8();
      const uint8_t curve = r.U8();
      // Fade and Smooth are the highest values of their enums, so a kind or curve added after them
      // has to move these bounds.
      if (!r.failed() && (kind > uint8_t(RigTimeline::Kind::Fade) || curve > uint8_t(RigCurve::Smooth))) {
        r.Fail("an unknown timeline kind or curve", kindAt);
      }
      t.kind = static_cast<RigTimeline::Kind>(kind);
      t.curve = static_cast<RigCurve>(curve);
      t.bone = r.Text();
      t.keys.resize(r.Count16(12));
      float last = -1.0e30f;
      for (RigKey& k : t.keys) {
        const size_t keyAt = r.at();
        k.time = r.F32();
        k.a = r.F32();
        k.b = r.F32();
        // Equal times pass, which allows a jump between two keys: 0, 1, 1, 2 is accepted, 0, 2, 1
        // is not. Sample's walk relies on this order.
        if (!r.failed() && k.time < last) r.Fail("keys out of time order", keyAt);
        last = k.time;
      }
      if (r.failed()) return;
    }
    if (r.failed()) return;
  }
}

// The rig as a skeleton, or the reason it cannot be one.
std::unique_ptr<SkeletonData> Resolve(const ArtRig& rig, const std::map<std::string, size_t, std::less<>>& sprites,
                                      std::string& error) {
  // Sets the reason and returns null, so a failed check can leave Resolve in one statement.
  auto fail = [&](std::string what) {
    error = "rig '" + rig.name + "': " + std::move(what);
    return nullptr;
  };
  std::vector<RigBone> bones;
  bones.reserve(rig.bones.size());
  // Searches just the bones added so far. While the bones are being built, a parent listed after
  // its child is therefore unknown, which guarantees the parents-first order that UpdatePose
  // needs.
  auto boneIndex = [&](std::string_view name) -> int32_t {
    for (size_t i = 0; i < bones.size(); ++i) {
      if (bones[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
  };
  if (rig.bones.empty()) return fail("no bones");
  for (const ArtRig::Bone& b : rig.bones) {
    if (b.name.empty()) return fail("a bone without a name");
    if (boneIndex(b.name) >= 0) return fail("bone '" + b.name + "' twice");
    int32_t parent = -1;
    if (!b.parent.empty()) {
      parent = boneIndex(b.parent);
      if (parent < 0) return fail("bone '" + b.name + "' names unknown parent bone '" + b.parent + "'");
    }
    bones.push_back(RigBone{b.name, parent, b.x, b.y, b.rotation, b.scaleX, b.scaleY});
  }
  // An empty part is allowed and shows nothing. Others need a sprite named by rig and part: part
  // "arm" of rig "hero" needs "hero/arm".
  auto part = [&](const std::string& name) {
    return name.empty() || sprites.count(rig.name + "/" + name) != 0;
  };
  std::vector<RigSlot> slots;
  for (const ArtRig::Slot& s : rig.slots) {
    const int32_t bone = boneIndex(s.bone);
    if (bone < 0) return fail("slot '" + s.name + "' names unknown bone '" + s.bone + "'");
    if (!part(s.part)) return fail("slot '" + s.name + "' names unknown part '" + s.part + "'");
    slots.push_back(RigSlot{s.name, bone, s.part});
  }
  for (const RigSkin& skin : rig.skins) {
    for (const auto& entry : skin.parts) {
      const std::string& slot = entry.first;
      const std::string& p = entry.second;
      const bool known = std::any_of(slots.begin(), slots.end(), [&](const RigSlot& s) { return s.name == slot; });
      if (!known) return fail("skin '" + skin.name + "' names unknown slot '" + slot + "'");
      // The plain part is required even if a sprite made for the skin exists, because
      // FindPartSprite falls back to the plain one.
      if (!part(p)) return fail("skin '" + skin.name + "' names unknown part '" + p + "'");
    }
  }
  std::vector<SkeletonClip> clips;
  for (const ArtRig::Clip& c : rig.clips) {
    SkeletonClip clip;
    clip.name = c.name;
    clip.duration = c.duration;
    clip.events = c.events;
    for (const ArtRig::Timeline& t : c.timelines) {
      RigTimeline timeline;
      timeline.kind = t.kind;
      timeline.curve = t.curve;
      timeline.keys = t.keys;
      // Fade acts on the whole skeleton, so its bone stays -1 and any name stored with it is
      // ignored.
      if (t.kind != RigTimeline::Kind::Fade) {
        timeline.bone = boneIndex(t.bone);
        if (timeline.bone < 0) return fail("clip '" + c.name + "' names unknown bone '" + t.bone + "'");
      }
      clip.timelines.push_back(std::move(timeline));
    }
    clips.push_back(std::move(clip));
  }
  // The constructor sorts the clips' events. The skins are copied, since the rig itself stays in
  // the contents.
  auto data = std::make_unique<SkeletonData>(rig.name, std::move(bones), std::move(slots), rig.skins, std::move(clips));
  data->mix = rig.mix;
  return data;
}

}  // namespace

// Events have no comparison of their own and are matched field by field. The size check comes
// first and keeps the index into the other list in range. Floats must match exactly.
bool ArtRig::Clip::operator==(const Clip& o) const {
  if (name != o.name || duration != o.duration || timelines != o.timelines || events.size() != o.events.size()) return false;
  for (size_t i = 0; i < events.size(); ++i) {
    const SkeletonEvent &a = events[i], &b = o.events[i];
    if (a.name != b.name || a.time != b.time || a.intValue != b.intValue || a.floatValue != b.floatValue) return false;
  }
  return true;
}

// Checks nothing about names or sprite bounds; it is Read that refuses such contents.
std::vector<uint8_t> ViewArt::Write(const Contents& contents) {
  RecordWriter w(ViewArt::MAX_TEXT);
  w.out.insert(w.out.end(), std::begin(ART_MAGIC), std::end(ART_MAGIC));
  w.U16(VERSION);
  // The field has 16 bits, so a width of 70000 is stored as 65535 and a negative one as 0 instead
  // of wrapping round.
  w.U16(static_cast<uint16_t>(std::clamp(contents.atlasWidth, 0, 0xFFFF)));
  w.U16(static_cast<uint16_t>(std::clamp(contents.atlasHeight, 0, 0xFFFF)));
  w.U32(static_cast<uint32_t>(contents.atlasPng.size()));
  w.out.insert(w.out.end(), contents.atlasPng.begin(), contents.atlasPng.end());
  w.U32(static_cast<uint32_t>(contents.sprites.size()));
  for (const ArtSprite& s : contents.sprites) {
    w.Text(s.name);
    w.U16(s.x);
    w.U16(s.y);
    w.U16(s.w);
    w.U16(s.h);
    w.F32(s.left);
    w.F32(s.bottom);
    w.F32(s.right);
    w.F32(s.top);
  }
  const size_t rigs = w.Count16(contents.rigs);
  for (size_t ri = 0; ri < rigs; ++ri) {
    const ArtRig& rig = contents.rigs[ri];
    w.Text(rig.name);
    w.F32(rig.mix);
    // Here and below the loops run to the number Count16 returns, not to the list's size, so that
    // the records written follow the writer's count.
    const size_t bones = w.Count16(rig.bones);
    for (size_t i = 0; i < bones; ++i) {
      const ArtRig::Bone& b = rig.bones[i];
      w.Text(b.name);
      w.Text(b.parent);
      w.F32(b.x);
      w.F32(b.y);
      w.F32(b.rotation);
      w.F32(b.scaleX);
      w.F32(b.scaleY);
    }
    const size_t slots = w.Count16(rig.slots);
    for (size_t i = 0; i < slots; ++i) {
      w.Text(rig.slots[i].name);
      w.Text(rig.slots[i].bone);
      w.Text(rig.slots[i].part);
    }
    const size_t skins = w.Count16(rig.skins);
    for (size_t i = 0; i < skins; ++i) {
      w.Text(rig.skins[i].name);
      const size_t parts = w.Count16(rig.skins[i].parts);
      for (size_t k = 0; k < parts; ++k) {
        w.Text(rig.skins[i].parts[k].first);
        w.Text(rig.skins[i].parts[k].second);
      }
    }
    const size_t clips = w.Count16(rig.clips);
    for (size_t i = 0; i < clips; ++i) {
      const ArtRig::Clip& c = rig.clips[i];
      w.Text(c.name);
      w.F32(c.duration);
      const size_t events = w.Count16(c.events);
      for (size_t k = 0; k < events; ++k) {
        w.Text(c.events[k].name);
        w.F32(c.events[k].time);
        w.U32(static_cast<uint32_t>(c.events[k].intValue));
        w.F32(c.events[k].floatValue);
      }
      const size_t timelines = w.Count16(c.timelines);
      for (size_t k = 0; k < timelines; ++k) {
        const ArtRig::Timeline& t = c.timelines[k];
        w.U8(static_cast<uint8_t>(t.kind));
        w.U8(static_cast<uint8_t>(t.curve));
        w.Text(t.bone);
        const size_t keys = w.Count16(t.keys);
        for (size_t j = 0; j < keys; ++j) {
          w.F32(t.keys[j].time);
          w.F32(t.keys[j].a);
          w.F32(t.keys[j].b);
        }
      }
    }
  }
  // A member of a local object is not moved by a plain return, so without the move the whole
  // buffer would be copied.
  return std::move(w.out);
}

// Clears the old state before parsing, so a refused file leaves the art empty, and sprite or
// skeleton pointers handed out earlier are no longer good. Returns true even when some rigs were
// left out; their reasons are appended to rigErrors, which is not cleared here.
bool ViewArt::Read(const uint8_t* data, size_t size, std::string& error, std::vector<std::string>& rigErrors) {
  mContents = Contents();
  mPixels.clear();
  mDecoded = false;
  mSpriteIndex.clear();
  mRigs.clear();
  if (data == nullptr) size = 0;
  RecordReader r(data, size, ViewArt::MAX_TEXT, "the file ends early");
  // Braced initialisers run from left to right, so the four reads take the bytes in file order.
  uint8_t magic[4] = {r.U8(), r.U8(), r.U8(), r.U8()};
  if (!r.failed() && !std::equal(std::begin(magic), std::end(magic), std::begin(ART_MAGIC))) r.Fail("not a view art file", 0);
  const uint16_t version = r.U16();
  if (!r.failed() && version != VERSION) r.Fail("version " + std::to_string(version) + " (this reads " + std::to_string(VERSION) + ")", 4);
  Contents c;
  const size_t sideAt = r.at();
  c.atlasWidth = r.U16();
  c.atlasHeight = r.U16();
  if (!r.failed() && (c.atlasWidth > MAX_ATLAS_SIDE || c.atlasHeight > MAX_ATLAS_SIDE)) r.Fail("an atlas larger than " + std::to_string(MAX_ATLAS_SIDE) + " a side", sideAt);
  const size_t pngAt = r.at();
  const uint32_t png = r.U32();
  r.Bytes(c.atlasPng, r.Count(png, 1, pngAt));
  const size_t spritesAt = r.at();
  const uint32_t sprites = r.U32();
  if (!r.failed() && sprites > MAX_ITEMS) r.Fail("more than " + std::to_string(MAX_ITEMS) + " sprites", spritesAt);
  c.sprites.resize(r.Count(sprites, 26, spritesAt));
  for (ArtSprite& s : c.sprites) {
    const size_t at = r.at();
    s.name = r.Text();
    s.x = r.U16();
    s.y = r.U16();
    s.w = r.U16();
    s.h = r.U16();
    s.left = r.F32();
    s.bottom = r.F32();
    s.right = r.F32();
    s.top = r.F32();
    // The sums are made in 32 bits so that they cannot wrap: in an atlas 4096 wide, x = 4000 with
    // w = 200 gives 4200 and is refused.
    if (!r.failed() && (int32_t(s.x) + s.w > c.atlasWidth || int32_t(s.y) + s.h > c.atlasHeight)) {
      r.Fail("sprite '" + s.name + "' outside the atlas", at);
    }
    if (r.failed()) break;
  }
  c.rigs.resize(r.Count16(8));
  for (ArtRig& rig : c.rigs) {
    ReadRig(r, rig);
    if (r.failed()) break;
  }
  // Leftover bytes mean that the counts and the contents disagree, so the file is refused even
  // though each record could be read.
  if (!r.failed() && r.at() != size) r.Fail("bytes after the last rig", r.at());
  if (r.failed()) {
    error = r.error();
    return false;
  }
  mContents = std::move(c);
  // Of two sprites with one name the first stays in the index. The index must be filled before the
  // rigs are resolved, as Resolve looks their parts up in it.
  for (size_t i = 0; i < mContents.sprites.size(); ++i) mSpriteIndex.emplace(mContents.sprites[i].name, i);
  for (const ArtRig& rig : mContents.rigs) {
    // Only rigs that resolved are in the map, so a second rig of the same name still gets its turn
    // if the first was refused.
    if (mRigs.count(rig.name) != 0) {
      rigErrors.push_back("rig '" + rig.name + "': twice (the first kept)");
      continue;
    }
    std::string why;
    std::unique_ptr<SkeletonData> skeleton = Resolve(rig, mSpriteIndex, why);
    if (skeleton == nullptr) {
      rigErrors.push_back(why);
      continue;
    }
    mRigs.emplace(rig.name, std::move(skeleton));
  }
  return true;
}

const std::vector<uint8_t>& ViewArt::AtlasPixels() const {
  if (!mDecoded) {
    // Set before decoding, so a PNG that fails is not tried again on later calls; they get the
    // empty list until the next Read.
    mDecoded = true;
    int32_t w = 0, h = 0;
    std::string error;
    // The decoded size must equal the size in the header, because the sprite rectangles were
    // checked against that one.
    if (!Image::DecodePngRgba(mContents.atlasPng.data(), mContents.atlasPng.size(), w, h, mPixels, error, MAX_ATLAS_SIDE) ||
        w != mContents.atlasWidth || h != mContents.atlasHeight) {
      mPixels.clear();
    }
  }
  return mPixels;
}

const ArtSprite* ViewArt::FindSprite(std::string_view name) const {
  auto it = mSpriteIndex.find(name);
  // An asset named as an image file ("fx/aura.png") is the sprite of its
  // name without the extension.
  constexpr std::string_view PNG = ".png";
  // The exact name goes first, so a sprite whose own name ends in ".png" is still found. The name
  // must be longer than the extension, or nothing would be left to look up.
  if (it == mSpriteIndex.end() && name.size() > PNG.size() && name.substr(name.size() - PNG.size()) == PNG) {
    it = mSpriteIndex.find(name.substr(0, name.size() - PNG.size()));
  }
  return it != mSpriteIndex.end() ? &mContents.sprites[it->second] : nullptr;
}

const SkeletonData* ViewArt::FindRig(std::string_view name) const {
  const auto it = mRigs.find(name);
  return it != mRigs.end() ? it->second.get() : nullptr;
}

// Prefers the part drawn for the skin and falls back to the plain one: rig "hero", part "arm" and
// skin "red" try "hero/arm@red", then "hero/arm". An empty part, as in a hidden slot, gives null.
const ArtSprite* FindPartSprite(const ViewArt& art, std::string_view rig, std::string_view part, std::string_view skin) {
  if (part.empty()) return nullptr;
  std::string name;
  // The 2 is for the "/" and the "@", so the name is built without growing.
  name.reserve(rig.size() + part.size() + skin.size() + 2);
  name.append(rig).append("/").append(part);
  if (!skin.empty()) {
    const size_t base = name.size();
    name.append("@").append(skin);
    if (const ArtSprite* s = art.FindSprite(name)) return s;
    // Cuts the skin's suffix off again, leaving the plain name for the second lookup.
    name.resize(base);
  }
  return art.FindSprite(name);
}

}  // namespace Platform::Scene
