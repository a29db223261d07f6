/*
 * Gives the stage the content folder, or an empty path without content.
 */
#include "testing/view/ViewRig.h"

#include "testing/TreePaths.h"

namespace Testing::View {

ViewRig::ViewRig(bool loadContent) : ViewStage(loadContent ? std::string(CLIENT_CONTENT_DIR) : std::string()) {}

}  // namespace Testing::View
