#pragma once

// The cereal side of the benchmark pairs: bytes written by its binary
// archive, and reading them back in place.

#include <cereal/archives/binary.hpp>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace BenchSupport {

// Lets an input archive read a string without copying it.
struct ViewBuf : std::streambuf {
  explicit ViewBuf(const std::string& s) {
    char* p = const_cast<char*>(s.data());
    setg(p, p, p + s.size());
  }
};

// What cereal's binary archive writes for `value`.
template <class T>
std::string CerealBytesOf(const T& value) {
  std::ostringstream out;
  {
    cereal::BinaryOutputArchive archive(out);
    archive(value);
  }
  return out.str();
}

// Reads `value` from bytes cereal's binary archive wrote.
template <class T>
void CerealRead(const std::string& bytes, T& value) {
  ViewBuf buf(bytes);
  std::istream in(&buf);
  cereal::BinaryInputArchive archive(in);
  archive(value);
}

// Streams over a reused byte vector, so that cereal's stream costs no
// allocation per message once warm.
class VectorOutBuf : public std::streambuf {
 public:
  std::vector<char> data;
  void Reset() { data.clear(); }

 protected:
  int_type overflow(int_type ch) override {
    if (ch != traits_type::eof()) data.push_back(char(ch));
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    data.insert(data.end(), s, s + n);
    return n;
  }
};
class MemoryInBuf : public std::streambuf {
 public:
  void Reset(const std::vector<char>& bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

}  // namespace BenchSupport
