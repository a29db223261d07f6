#include "net/transport/layers/OpenSslMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

namespace Transport::Transports::Tls::OpenSslMemory {

namespace {

// In front of every block: its capacity. 16 bytes keep the block aligned
// as malloc's are.
struct alignas(16) Header {
  size_t Capacity;
};

struct Pool {
  std::mutex Lock;
  Header* Kept[KeptBlocks];
  size_t Count = 0;
};
// Never destroyed: OpenSSL frees at exit, after static destructors.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

std::atomic<bool> gInstalled{false};

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

void* Allocate(size_t size, const char*, int) {
  if (size <= SmallBlockBytes) {
    Pool& pool = ThePool();
    {
      std::lock_guard<std::mutex> lock(pool.Lock);
      if (pool.Count > 0) return pool.Kept[--pool.Count] + 1;
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + SmallBlockBytes));
    if (header == nullptr) return nullptr;
    header->Capacity = SmallBlockBytes;
    return header + 1;
  }
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (header == nullptr) return nullptr;
  header->Capacity = size;
  return header + 1;
}

void Free(void* block, const char*, int) {
  if (block == nullptr) return;
  Header* header = HeaderOf(block);
  if (header->Capacity == SmallBlockBytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.Lock);
    if (pool.Count < KeptBlocks) {
      pool.Kept[pool.Count++] = header;
      return;
    }
  }
  std::free(header);
}

void* Reallocate(void* block, size_t size, const char* file, int line) {
  if (block == nullptr) return Allocate(size, file, line);
  if (size == 0) {
    Free(block, file, line);
    return nullptr;
  }
  Header* header = HeaderOf(block);
  if (size <= header->Capacity) return block;
  if (header->Capacity > SmallBlockBytes) {
    auto* moved = static_cast<Header*>(std::realloc(header, sizeof(Header) + size));
    if (moved == nullptr) return nullptr;
    moved->Capacity = size;
    return moved + 1;
  }
  void* grown = Allocate(size, file, line);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, header->Capacity);
  Free(block, file, line);
  return grown;
}

}  // namespace

bool Install() {
  static const bool installed = [] {
    ThePool();
    const bool taken = CRYPTO_set_mem_functions(&Allocate, &Reallocate, &Free) == 1;
    gInstalled.store(taken, std::memory_order_release);
    // No clean-up at exit: the process-wide socket thread is joined at exit
    // too, and one whose atexit handler came first (a tcp connection made
    // before the first tls one) would end after OpenSSL had torn its
    // thread bookkeeping down, leaving that thread's error state behind.
    // Without it OpenSSL's state stays reachable until the process ends.
    // Only the base now, which settles that: the configuration file, the
    // cipher and digest tables and libssl's own set-up come with the first
    // TLS context, so that a run without TLS (a battle) does not pay them
    // at start.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return taken;
  }();
  return installed;
}

bool Installed() { return gInstalled.load(std::memory_order_acquire); }

size_t KeptNow() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.Lock);
  return pool.Count;
}

}  // namespace Transport::Transports::Tls::OpenSslMemory
