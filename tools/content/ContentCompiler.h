#pragma once

// The compiler of the sample content: reads the storage-tree sources of
// content/, resolves the names they use to ids, compiles their formulas,
// and writes each data file through its records' own Serialize into the
// folder layout the loaders read:
//
//   Assets/LogicResources/Runtime/Logic/Blobs/algorithms.bytes      <- Algorithms.xml
//   Assets/LogicResources/Runtime/Logic/Blobs/resources.bytes       <- Resources.xml, Dispatches.xml
//   Assets/LogicResources/Runtime/Logic/Blobs/Descriptions/Units/HeroDescriptions.bytes
//                                                                    <- HeroDescriptions.xml, UnitSkins.xml
//   Assets/LogicResources/Runtime/Data/AiTemplates.bytes            <- AiTemplates.xml
//   Assets/LogicResources/Runtime/Data/MissionsData.bytes           <- MissionsData.xml
//   Assets/LogicResources/Runtime/Data/PlayerDataSet.bytes          <- PlayerDataSet.xml
//   each mission's PathToMapData                                    <- maps/<file name of the path>
//   Assets/View/SceneTemplates.bytes                                <- view/*.xml (the view's templates)
//   content.md5: the MD5 of each file above, checked by the loader
//
// The first fault stops the compile with "file:line: record: reason".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "battle/trusted/content/FolderResourcesProvider.h"

namespace Tools::Content {

// The layout the folder provider reads.
using ContentPaths = Shared::Battle::Trusted::Content::ContentPaths;

// What one compile made: each file's path under the output folder and its
// bytes, in writing order.
struct CompiledContent {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Files;
  // "file:line: record: warning: reason" for values legal but surely a slip.
  std::vector<std::string> Warnings;
  const std::vector<uint8_t>* Find(const std::string& path) const;
};

class ContentCompiler {
 public:
  // Compiles every source of `sourceDir`. Raises ContentError at the first
  // fault.
  static CompiledContent Compile(const std::string& sourceDir);
  // Writes the files under `outDir`, making the folders they need. False
  // (with the path in `error`) when a file cannot be written.
  static bool Write(const CompiledContent& content, const std::string& outDir, std::string& error);
};

}  // namespace Tools::Content
