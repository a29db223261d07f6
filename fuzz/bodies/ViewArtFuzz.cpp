/*
 * Loads the input as view art and checks both outcomes. A refusal must carry a reason and leave no
 * sprites or rigs; a success must pass the bounds checks, after which PoseHolds animates rigs
 * found by the part of a sprite's name before its slash.
 */
#include "fuzz/bodies/ViewArtFuzz.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/ViewArt.h"

namespace Platform::Scene::Fuzz {

namespace {

bool PoseHolds(const SkeletonData& rig) {
  const size_t bones = rig.bones().size();
  for (size_t i = 0; i < bones; ++i) {
    const int32_t parent = rig.bones()[i].parent;
    // A parent has to precede its bone: bone 2 may name 0, 1 or -1 for none.
    if (parent >= int32_t(i) || parent < -1) return false;
  }
  for (const RigSlot& s : rig.slots()) {
    if (s.bone < 0 || size_t(s.bone) >= bones) return false;
  }
  SkeletonAnimation a(rig);
  for (const RigSkin& skin : rig.skins()) a.SetSkin(skin.name);
  // Goes one past the last slot on purpose of the bound, so an index out of range is tried too.
  for (size_t slot = 0; slot <= rig.slots().size(); ++slot) (void)a.SlotPart(slot);
  // Every clip in turn on one track (each mixing over the last), looped.
  for (const SkeletonClip& clip : rig.animations()) {
    for (const RigTimeline& t : clip.timelines) {
      if (t.kind != RigTimeline::Kind::Fade && (t.bone < 0 || size_t(t.bone) >= bones)) return false;
    }
    a.state.SetAnimation(0, clip.name, true);
    a.Tick(0.05f);
    // The added 0.01 moves time forward even for a clip of zero length.
    a.Tick(clip.duration * 0.5f + 0.01f);
  }
  a.UpdatePose();
  return a.Pose().world.size() == bones && a.Pose().local.size() == bones;
}

}  // namespace

bool ReadViewArt(const uint8_t* data, size_t size) {
  ViewArt art;
  std::string error;
  std::vector<std::string> rigErrors;
  if (!art.Read(data, size, error, rigErrors)) {
    return !error.empty() && art.Sprites().empty() && art.RigCount() == 0;
  }
  for (const std::string& line : rigErrors) {
    if (line.rfind("rig '", 0) != 0) return false;
  }
  for (const ArtSprite& s : art.Sprites()) {
    if (s.x + s.w > art.AtlasWidth() || s.y + s.h > art.AtlasHeight()) return false;
    if (art.FindSprite(s.name) == nullptr) return false;
  }
  const std::vector<uint8_t>& pixels = art.AtlasPixels();
  if (!pixels.empty() && pixels.size() != size_t(art.AtlasWidth()) * size_t(art.AtlasHeight()) * 4) return false;
  size_t found = 0;
  for (const ArtSprite& s : art.Sprites()) {
    const size_t slash = s.name.find('/');
    if (slash == std::string::npos) continue;
    const SkeletonData* rig = art.FindRig(std::string_view(s.name).substr(0, slash));
    if (rig == nullptr) continue;
    ++found;
    if (!PoseHolds(*rig)) return false;
    // Counts sprites, not distinct rigs, so one rig may be posed repeatedly; the ninth match ends
    // the loop.
    if (found > 8) break;
  }
  return true;
}

}  // namespace Platform::Scene::Fuzz
