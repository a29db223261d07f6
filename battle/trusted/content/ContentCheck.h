#pragma once

// The check a battle host runs on a content folder before it builds a
// battle: every file loads, every record of the two blobs builds, every
// stored formula of an ability loads, and every reference lands:
//   - each ability slot of a unit description names an ability both blobs
//     have;
//   - each unit preset of a mission's map, each predefined hero of a mission
//     and each hero of the player's data set names a unit description;
//   - each preset on the template strategy names an AI template;
//   - each mission's map path stays inside the folder and its map loads.
// Each fault is one line "file: record: reason" (file relative to the
// folder), logged at ERROR when found and kept in the result; what the
// decoders log on the way is folded into that line. A file that does not
// load is one fault: the references into it are not checked.
//
// The check leaves the folder's blobs installed in the factories, as the
// provider's ReloadBlobs does.

#include <cstdint>
#include <string>
#include <vector>

namespace Shared::Battle::Trusted::Content {

class FolderResourcesProvider;

struct ContentCheckResult {
  // The process exit code a host gives for content that fails the check.
  static constexpr int32_t BAD_CONTENT_EXIT_CODE = 3;

  std::vector<std::string> Errors;

  bool Ok() const { return Errors.empty(); }
  // 0 when the content passed, else BAD_CONTENT_EXIT_CODE.
  int32_t ExitCode() const { return Ok() ? 0 : BAD_CONTENT_EXIT_CODE; }
};

class ContentCheck {
 public:
  static ContentCheckResult Run(FolderResourcesProvider& provider);
};

}  // namespace Shared::Battle::Trusted::Content
