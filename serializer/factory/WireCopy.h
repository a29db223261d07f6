#pragma once

// A model copied through its own wire form: written with a fresh model
// factory and read back, so that the copy owns all it holds (a battle
// description with its topology and players, say) and shares nothing with
// the model it was made from. Null when the model does not write or does
// not read back.

#include <cstdint>
#include <memory>
#include <vector>

#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelFactory.h"

namespace Serializer {

template <class T>
std::unique_ptr<T> WireCopy(const T& model) {
  ModelFactory factory;
  DataWriter writer(factory);
  // Lent to the writer, which only reads it; taken back however the write ends.
  std::unique_ptr<T> lent(const_cast<T*>(&model));
  struct TakeBack {
    std::unique_ptr<T>& Lent;
    ~TakeBack() { (void)Lent.release(); }
  } takeBack{lent};
  if (!writer.Add(lent)) return nullptr;
  const std::vector<uint8_t> bytes = writer.ToArray();
  DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  std::unique_ptr<T> copy;
  if (!reader.Add(copy)) return nullptr;
  return copy;
}

}  // namespace Serializer
