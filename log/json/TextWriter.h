#pragma once

#include <string>
#include <string_view>

namespace JsonFactory {

// The sink that JSON values and log renderings stream into. Writers of the
// log (string writers, the filter below, the byte buffers of the file and
// network consumers) implement the two operations; everything else arrives
// through them. Text is UTF-8; a line end is a single line feed.
class TextWriter {
 public:
  virtual ~TextWriter() = default;
  virtual void Write(char c) = 0;
  virtual void Write(std::string_view text) = 0;

  void WriteLine() { Write('\n'); }
  void WriteLine(std::string_view text) {
    Write(text);
    Write('\n');
  }
};

// A writer into a std::string: its own (pooled by JsonUtils) or a caller's.
class StringWriter final : public TextWriter {
 public:
  StringWriter() : mTarget(&mOwn) {}
  explicit StringWriter(std::string& target) : mTarget(&target) {}
  StringWriter(const StringWriter&) = delete;
  StringWriter& operator=(const StringWriter&) = delete;

  void Write(char c) override { mTarget->push_back(c); }
  void Write(std::string_view text) override { mTarget->append(text); }
  using TextWriter::Write;

  std::string& Text() { return *mTarget; }
  const std::string& Text() const { return *mTarget; }
  size_t Length() const { return mTarget->size(); }
  // Empties the text and keeps its capacity.
  void Clear() { mTarget->clear(); }

 private:
  std::string mOwn;
  std::string* mTarget;
};

// Wraps another writer and rewrites characters on the way so that a JSON value
// can be shown inside a JSON string: a double quote becomes an apostrophe, a
// backslash a forward slash, and control characters are written as JSON escapes
// (tab, line feed and carriage return as \t, \n and \r, the others as \u00XX),
// so the enclosing string stays valid JSON.
class TextFilter final : public TextWriter {
 public:
  TextFilter() = default;
  TextFilter(const TextFilter&) = delete;
  TextFilter& operator=(const TextFilter&) = delete;

  void Init(TextWriter* core) { mWriter = core; }
  void Clear() { mWriter = nullptr; }
  TextWriter* Core() const { return mWriter; }

  void Write(char c) override;
  void Write(std::string_view text) override;
  using TextWriter::Write;

 private:
  TextWriter* mWriter = nullptr;
};

}  // namespace JsonFactory
