#pragma once

// The surroundings of a headless battle view for tests: the view's stage
// (its own engine loop and director, the scene with its renderer list, a
// template pool) over the templates of the compiled sample content.
// Frame() steps the loop and the UI's frame and hands back the frame's
// draw list, so that view tests check what each frame shows.

#include "client/ui/battle/ViewStage.h"

namespace Testing::View {

class ViewRig : public Client::Battle::View::ViewStage {
 public:
  // With `loadContent` the templates come from the build's content folder.
  explicit ViewRig(bool loadContent = true);
};

}  // namespace Testing::View
