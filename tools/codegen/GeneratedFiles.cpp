/*
 * Reads a file whole, in binary mode, and uses that read to skip a write that would store the same
 * bytes again.
 */
#include "tools/codegen/GeneratedFiles.h"

#include <fstream>
#include <iterator>

namespace Tools::CodeGen {

bool ReadAll(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteIfChanged(const std::filesystem::path& path, const std::string& text) {
  std::string existing;
  if (ReadAll(path, existing) && existing == text) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // Closing first flushes the buffer, so a failed flush shows in the result.
  return static_cast<bool>(out);
}

}  // namespace Tools::CodeGen
