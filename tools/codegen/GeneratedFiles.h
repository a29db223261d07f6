#pragma once

// The generators' file handling: a source read whole, and an output written
// only when its text changes, so that the build does not recompile what
// includes it.

#include <filesystem>
#include <string>

namespace Tools::CodeGen {

// False when the file cannot be read.
bool ReadAll(const std::filesystem::path& path, std::string& out);

// Leaves a file that already holds `text` untouched; false when it cannot
// be written.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& text);

}  // namespace Tools::CodeGen
