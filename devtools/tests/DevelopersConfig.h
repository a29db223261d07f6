#pragma once

// The configuration the cheat page tests start from: a developers' build,
// read from a built-in config.json in the rig's application folder as the
// client reads it.

#include <filesystem>
#include <fstream>

#include "client/app/config/YALGameConfig.h"
#include "platform/resources/BuiltInResources.h"

namespace DevtoolsTest {

inline void LoadDevelopersConfig(const std::filesystem::path& appDir) {
  const std::filesystem::path root = appDir / "builtin";
  std::filesystem::create_directories(root / "YALConfig");
  std::ofstream(root / "YALConfig" / "config.json") << R"({"buildVersion":"1.2.3","developersBuild":true})";
  Platform::Resources::BuiltInResources::SetRoot(root.string());
  Client::YALGameConfig::ForgetBuiltInText();
  Client::YALGameConfig::LoadConfig({}, false);
}

}  // namespace DevtoolsTest
