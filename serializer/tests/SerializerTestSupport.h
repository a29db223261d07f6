/*
 * Helpers for the serializer tests: conversion between bytes and readable hex, and fixtures that
 * keep a reader together with the data it reads. BytesReader serves tests that start from raw
 * bytes, ElementBuffer those that pass typed elements from a writer to a reader over one shared
 * buffer.
 */
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/buffer/MemoryBufferPools.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/extensions/BufferSerializers.h"
#include "testing/LogCapture.h"

namespace SerializerTest {

// "04 61 00" -> {0x04, 0x61, 0x00}
inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  // Holds the high digit until its partner arrives; -1 means none is pending. For "6C" it holds 6,
  // then 6 * 16 + 12 gives 108. A last digit without a partner adds no byte.
  int nibble = -1;
  for (const char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == '|') continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(uint8_t(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

using Testing::LogCapture;

// A reader over a copy of the bytes, kept alive with it.
template <class TReader = Serializer::DataReader>
class BytesReader {
 public:
  explicit BytesReader(std::vector<uint8_t> bytes, Serializer::IDataStructFactory& factory =
                                                       Serializer::TrivialFactory::Instance())
      : mBytes(std::move(bytes)), mReader(factory, nullptr) {
    // Done in the body, once the bytes sit in their member, because the reader works on that
    // storage and not on the argument.
    mReader.Reader.Reset(mBytes, 0, -1);
  }
  TReader& operator*() { return mReader; }
  TReader* operator->() { return &mReader; }

 private:
  // Declared before the reader, so it is built first and destroyed last.
  std::vector<uint8_t> mBytes;
  TReader mReader;
};

// A model writer and a model reader over one pooled element buffer: what the
// writer pushes, the reader pops.
class ElementBuffer {
 public:
  explicit ElementBuffer(Serializer::IDataStructFactory& factory = Serializer::TrivialFactory::Instance())
      : Writer(Shared::Buffer::BufferWriter(Shared::Buffer::MemoryBufferPoolExt::Allocate(
                   Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance())),
               factory),
        Reader(factory, nullptr) {
    // Both ends share the writer's buffer, so elements must be written before they are read, and
    // are read in the order they were written.
    Reader.Reader.SetBuffer(Writer.Writer.Buffer());
  }

  Shared::Buffer::MemoryBuffer& Buffer() { return *Shared::Buffer::MemoryBuffer::TryCast(Writer.Writer.Buffer()); }
  // The text of every element left, head first ("Int32: 3").
  std::vector<std::string> Elements() {
    // Looks at the elements by position without popping them, so a test can still read them
    // afterwards.
    std::vector<std::string> out;
    for (int32_t i = 0; i < Buffer().Count(); ++i) out.push_back(Buffer().At(i).ToString());
    return out;
  }

  Serializer::BufferDataWriter Writer;
  Serializer::BufferDataReader Reader;
};

}  // namespace SerializerTest
