#pragma once

// Keeps paths that come from outside (data indexes, archive entries,
// resource names) inside the folder they belong to. A relative path with
// "/" between names is resolved under the root; an absolute path, a ".."
// name, a backslash (where the caller forbids it), an empty name or a
// symbolic link that leads out is refused with the reason.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Files {

struct PathGuardOptions {
  // Treat "\" as a separator (true) or refuse it (false).
  bool BackslashIsSeparator = true;
  // What the folder is called in the reasons.
  const char* FolderName = "the folder";
};

// The full path of `relative` under `root` when it stays inside; none and
// the reason otherwise.
std::optional<std::filesystem::path> ResolveInside(const std::filesystem::path& root, std::string_view relative,
                                                   std::string& refused, const PathGuardOptions& options = {});

// Whether `inner` is `base` or lies under it, name by name (both already
// made absolute and normal).
bool IsInside(const std::filesystem::path& base, const std::filesystem::path& inner);

// Whether `relative` is a plain relative path of names (no root, no "..",
// no "." name, no empty name, no NUL, no backslash): the form an archive
// entry or an index name must have.
bool IsPlainRelativePath(std::string_view relative, std::string& refused);

}  // namespace Platform::Files
