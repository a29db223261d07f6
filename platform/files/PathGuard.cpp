/*
 * Decides whether a path may be used below a root folder. ResolveInside first refuses on the text
 * alone, then resolves links on disk and compares the result with the root resolved the same way.
 * IsInside only compares normalised names, and IsPlainRelativePath only examines the string;
 * neither touches the disk. A refusal writes its reason to `refused`, which is left unchanged on
 * success.
 */
#include "platform/files/PathGuard.h"

#include <algorithm>
#include <system_error>

namespace Platform::Files {

namespace fs = std::filesystem;

namespace {

fs::path GuardBase(const fs::path& root) {
  std::error_code error;
  // Resolves the part that exists and keeps the rest, so the root need not exist yet. An empty
  // root stands for the current folder.
  fs::path base = fs::weakly_canonical(root.empty() ? fs::path(".") : root, error);
  if (error) base = fs::absolute(root, error);
  base = base.lexically_normal();
  // "/data/" ends in an empty name that would match nothing in "/data/x", so it is dropped; "/"
  // has no relative part and stays.
  if (base.has_relative_path() && base.filename().empty()) base = base.parent_path();
  return base;
}

bool GuardHolds(const fs::path& base, const fs::path& inner) {
  // Compares whole names, not characters: "/data" holds "/data/x" and "/data" itself, but not
  // "/database".
  auto names = std::mismatch(base.begin(), base.end(), inner.begin(), inner.end());
  return names.first == base.end();
}

}  // namespace

bool IsInside(const fs::path& base, const fs::path& inner) {
  fs::path b = base.lexically_normal();
  if (b.has_relative_path() && b.filename().empty()) b = b.parent_path();
  return GuardHolds(b, inner.lexically_normal());
}

std::optional<fs::path> ResolveInside(const fs::path& root, std::string_view path, std::string& refused,
                                      const PathGuardOptions& options) {
  std::string text(path);
  const std::string folder = options.FolderName;
  if (text.find('\\') != std::string::npos) {
    if (!options.BackslashIsSeparator) {
      refused = "the path \"" + std::string(path) + "\" holds a backslash";
      return std::nullopt;
    }
    // Done before the checks below, so that "..\x" is seen as "../x" and refused.
    std::replace(text.begin(), text.end(), '\\', '/');
  }
  if (text.empty()) {
    refused = "the path is empty";
    return std::nullopt;
  }
  if (text.find('\0') != std::string::npos) {
    refused = "the path holds a NUL character";
    return std::nullopt;
  }
  const fs::path relative(text);
  if (relative.has_root_path() || text.front() == '/') {
    refused = "the path \"" + std::string(path) + "\" is absolute: it leaves " + folder;
    return std::nullopt;
  }
  for (const fs::path& name : relative) {
    // Only a whole name counts: "a..b" passes, while "a/../b" is refused although it would stay
    // inside.
    if (name == "..") {
      refused = "the path \"" + std::string(path) + "\" climbs out with \"..\": it leaves " + folder;
      return std::nullopt;
    }
  }
  const fs::path full = root / relative;
  // A symbolic link inside may still point out: compare the real places.
  std::error_code error;
  const fs::path real = fs::weakly_canonical(full, error);
  // The root is resolved as well; otherwise a root that is itself reached through a link would
  // refuse its own files.
  if (error || !GuardHolds(GuardBase(root), real.lexically_normal())) {
    refused = "the path \"" + std::string(path) + "\" leads out of " + folder + " through a link";
    return std::nullopt;
  }
  // The joined path is returned, not the resolved one, so links inside it stay in place.
  return full;
}

bool IsPlainRelativePath(std::string_view relative, std::string& refused) {
  if (relative.empty()) {
    refused = "the name is empty";
    return false;
  }
  if (relative.find('\\') != std::string_view::npos) {
    refused = "the name \"" + std::string(relative) + "\" holds a backslash";
    return false;
  }
  if (relative.find('\0') != std::string_view::npos) {
    refused = "the name holds a NUL character";
    return false;
  }
  if (relative.front() == '/') {
    refused = "the name \"" + std::string(relative) + "\" is absolute";
    return false;
  }
  // Drive letters ("C:") are absolute elsewhere.
  if (relative.size() >= 2 && relative[1] == ':') {
    refused = "the name \"" + std::string(relative) + "\" names a drive";
    return false;
  }
  // A folder entry ends in one "/"; no other part may be empty.
  std::string_view rest = relative;
  // "a/b/" becomes "a/b" and passes; "a//" becomes "a/", whose last part is empty, and is refused.
  if (rest.back() == '/') rest.remove_suffix(1);
  while (true) {
    const size_t slash = rest.find('/');
    // Without a further slash this takes all that is left, and the loop ends after checking it.
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == ".." || name == ".") {
      refused = "the name \"" + std::string(relative) + "\" holds " + (name.empty() ? std::string("an empty part") : "\"" + std::string(name) + "\"");
      return false;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace Platform::Files
