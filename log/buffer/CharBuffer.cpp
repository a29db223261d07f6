#include "log/buffer/CharBuffer.h"

#include <cstring>
#include <utility>

namespace LogConsumers {

namespace {

// The number of bytes at the end of the first `length` bytes that begin a
// multi-byte sequence without completing it (0 to 3).
int32_t IncompleteTail(const char* data, int32_t length) {
  const int32_t stop = length > 3 ? length - 3 : 0;
  for (int32_t i = length - 1; i >= stop; --i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if ((b & 0xC0) == 0x80) continue;
    if (b < 0xC0) return 0;
    const int32_t expected = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    const int32_t have = length - i;
    return have < expected ? have : 0;
  }
  return 0;
}

}  // namespace

CharBuffer::CharBuffer(CharArrayPool& charArrayPool, int32_t charArrayMaxLength)
    : _charArrayPool(&charArrayPool),
      _charArrayMaxLength(charArrayMaxLength > 0 ? charArrayMaxLength : 1),
      _readyBuffers(4, true) {}

void CharBuffer::TakeChunk() {
  if (!mSpareChunk.empty()) {
    _currentBuffer = std::move(mSpareChunk);
    mSpareChunk = CharArray();
  } else if (!_charArrayPool->TryPop(_currentBuffer) || _currentBuffer.size() != size_t(_charArrayMaxLength)) {
    _currentBuffer.assign(size_t(_charArrayMaxLength), '\0');
  }
  _nextBufferIndex = 0;
}

void CharBuffer::QueueFullChunk() {
  int32_t tail = IncompleteTail(_currentBuffer.data(), _nextBufferIndex);
  if (tail >= _nextBufferIndex) tail = 0;
  Segment full;
  full.Array = std::move(_currentBuffer);
  full.Offset = 0;
  full.Count = _nextBufferIndex - tail;
  TakeChunk();
  if (tail > 0) {
    std::memcpy(_currentBuffer.data(), full.Array.data() + full.Count, size_t(tail));
    _nextBufferIndex = tail;
  }
  _readyBuffers.Put(std::move(full));
}

void CharBuffer::Write(char c) {
  if (_currentBuffer.empty()) TakeChunk();
  else if (_nextBufferIndex == _charArrayMaxLength) QueueFullChunk();
  _currentBuffer[size_t(_nextBufferIndex++)] = c;
}

void CharBuffer::Write(std::string_view text) {
  while (!text.empty()) {
    if (_currentBuffer.empty()) TakeChunk();
    else if (_nextBufferIndex == _charArrayMaxLength) QueueFullChunk();
    const size_t room = size_t(_charArrayMaxLength - _nextBufferIndex);
    const size_t n = text.size() < room ? text.size() : room;
    std::memcpy(_currentBuffer.data() + _nextBufferIndex, text.data(), n);
    _nextBufferIndex += int32_t(n);
    text.remove_prefix(n);
  }
}

CharBuffer::Enumerator CharBuffer::GetEnumerator() {
  if (!_currentBuffer.empty()) {
    if (_nextBufferIndex > 0) {
      Segment last;
      last.Array = std::move(_currentBuffer);
      last.Count = _nextBufferIndex;
      _readyBuffers.Put(std::move(last));
    } else {
      GiveBack(std::move(_currentBuffer));
    }
    _currentBuffer = CharArray();
  }
  _nextBufferIndex = 0;
  return Enumerator(this);
}

void CharBuffer::Clear() {
  _nextBufferIndex = 0;
  if (!_currentBuffer.empty()) GiveBack(std::move(_currentBuffer));
  _currentBuffer = CharArray();
  Segment queued;
  while (_readyBuffers.TryPop(queued)) GiveBack(std::move(queued.Array));
}

void CharBuffer::GiveBack(CharArray array) {
  if (array.size() != size_t(_charArrayMaxLength)) return;
  if (mSpareChunk.empty()) mSpareChunk = std::move(array);
  else _charArrayPool->Put(std::move(array));
}

CharBuffer::Enumerator::Enumerator(Enumerator&& other) noexcept
    : mOwner(other.mOwner), mCurrent(std::move(other.mCurrent)) {
  other.mCurrent = Segment();
}

CharBuffer::Enumerator::~Enumerator() { GiveBack(); }

void CharBuffer::Enumerator::GiveBack() {
  if (!mCurrent.Array.empty()) mOwner->GiveBack(std::move(mCurrent.Array));
  mCurrent = Segment();
}

bool CharBuffer::Enumerator::MoveNext() {
  GiveBack();
  return mOwner->_readyBuffers.TryPop(mCurrent);
}

}  // namespace LogConsumers
