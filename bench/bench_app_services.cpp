// Two services of the application core beside the libraries a developer
// would reach for instead.
//
// HudLine: a battle HUD line rebuilt every frame, a localized template with
// placeholders filled by two integers, a float with one decimal and a
// duration of two units ("{0}/{1} \u2665  {2:1} dps  next wave {3}", the
// heart as UTF-8 as localized texts come). Ours: a
// pooled Arv::StringBuilder that appends the template and replaces the
// placeholders in place (the duration through a second pooled builder).
// fmt: format_to into a reused memory_buffer with the same line as a format
// string, the duration formatted into a second reused buffer first. Both
// sides must give the same text before timing; allocations per line are
// counted (both should be 0 once warm).
//
// ArchiveAdd: the archive cache adding a downloaded archive of 20 MB in 2000
// files (50 folders): MD5 of the bytes against the index's hash, every entry
// name checked, the entries unpacked into the cache's folder, the hash file
// last. Peer: OpenSSL's MD5 of the bytes and minizip reading the archive
// from memory (its own I/O callbacks over the buffer), each file written
// with open/write, folders made when a file's open says they are missing.
// Both unpack into a temporary folder of their own; the two trees must hold
// the same files with the same bytes before timing. MB/s of archive bytes,
// real time. Each add unpacks into an empty folder (the previous tree is
// removed untimed), as a first download does: rewriting files in place
// makes the file system's timing depend on what the run before left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <minizip/unzip.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/localization/LocalizationController.h"
#include "client/app/resources/FileCaches.h"
#include "client/app/text/StringBuilder.h"
#include "core/MD5Helper.h"
#include "core/time/DateTime.h"
#include "platform/archive/ZipArchive.h"

namespace {

namespace fs = std::filesystem;
using Arv::StringBuilder;
using Arv::StringBuilderExtensions;
using Shared::SystemTimeSpan;

// --- HUD line ------------------------------------------------------------------------------

const std::string TEMPLATE = "{0}/{1} \xE2\x99\xA5  {2:1} dps  next wave {3}";
const char* const FMT_LINE = "{}/{} \xE2\x99\xA5  {:.1f} dps  next wave {}";

struct HudValues {
  int32_t hp;
  int32_t maxHp;
  float dps;
  SystemTimeSpan wave;
};

// Values whose one-decimal text is the same in float and in double
// rounding (no half-way case), so both sides agree on every line.
HudValues Values(int64_t i) {
  const int32_t k = static_cast<int32_t>(i & 63);
  return HudValues{1200 + k * 37, 4800, 100.3f + static_cast<float>(k) * 3.5f,
                   SystemTimeSpan(0, k % 3, 30 + k % 20, (k * 7) % 60, 0)};
}

void SetSuffixes() { Client::Localization::LocalizationController::SetSuffixes(u"d", u"h", u"m", u"s"); }

StringBuilder& OurLine(StringBuilder& b, const HudValues& v) {
  b.Reset().Append(std::string_view(TEMPLATE));
  b.ReplaceArgument(v.hp, 0).ReplaceArgument(v.maxHp, 1).ReplaceArgument(v.dps, 2);
  StringBuilderExtensions::ReplaceArgument(b, v.wave, false, 3);
  return b;
}

// The duration as the builder writes it: at most two units, each number and
// suffix, separated by a space.
void FmtDuration(fmt::memory_buffer& out, SystemTimeSpan span) {
  out.clear();
  const int64_t totalSeconds = span.Ticks() / SystemTimeSpan::TicksPerSecond;
  if (totalSeconds < 60) {
    fmt::format_to(std::back_inserter(out), "{}s", totalSeconds < 0 ? 0 : totalSeconds);
    return;
  }
  int written = 0;
  const auto unit = [&](int64_t value, char suffix, bool always) {
    if (value <= 0 || (!always && written >= 2)) return;
    if (written > 0) out.push_back(' ');
    fmt::format_to(std::back_inserter(out), "{}{}", value, suffix);
    ++written;
  };
  unit(span.Days(), 'd', true);
  unit(span.Hours(), 'h', true);
  unit(span.Minutes(), 'm', false);
  unit(span.Seconds(), 's', false);
}

void FmtLine(fmt::memory_buffer& out, fmt::memory_buffer& duration, const HudValues& v) {
  FmtDuration(duration, v.wave);
  out.clear();
  fmt::format_to(std::back_inserter(out), fmt::runtime(FMT_LINE), v.hp, v.maxHp, v.dps,
                 fmt::string_view(duration.data(), duration.size()));
}

bool HudLinesAgree(benchmark::State& state) {
  SetSuffixes();
  StringBuilder* b = StringBuilder::Retain();
  fmt::memory_buffer out;
  fmt::memory_buffer duration;
  bool same = true;
  std::string first;
  for (int64_t i = 0; i < 64 && same; ++i) {
    const HudValues v = Values(i);
    FmtLine(out, duration, v);
    const std::string ours = OurLine(*b, v).ToString();
    same = ours == std::string(out.data(), out.size());
    if (!same) first = ours + " | " + std::string(out.data(), out.size());
  }
  Arv::StringBuildersPool::Release(b);
  return BenchSupport::Check(state, same, "HUD lines differ: " + first);
}

void BM_HudLine_ours(benchmark::State& state) {
  if (!HudLinesAgree(state)) return;
  StringBuilder* b = StringBuilder::Retain();
  for (int64_t i = 0; i < 64; ++i) OurLine(*b, Values(i));  // warm: the buffer at its size, the pool stocked
  int64_t i = 0;
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) {
      OurLine(*b, Values(i++));
      benchmark::DoNotOptimize(b->Data());
    }
  }
  Arv::StringBuildersPool::Release(b);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudLine_ours);

void BM_HudLine_fmt(benchmark::State& state) {
  if (!HudLinesAgree(state)) return;
  fmt::memory_buffer out;
  fmt::memory_buffer duration;
  for (int64_t i = 0; i < 64; ++i) FmtLine(out, duration, Values(i));
  int64_t i = 0;
  {
    BenchSupport::AllocationCount count(state);
    for (auto _ : state) {
      FmtLine(out, duration, Values(i++));
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HudLine_fmt);

// --- Archive cache -------------------------------------------------------------------------

constexpr int FILES = 2000;
constexpr int FOLDERS = 50;
constexpr size_t FILE_BYTES = 13800;

struct Archive {
  std::vector<uint8_t> bytes;
  std::string hash;
};

// Bytes of 64 symbols with runs: about three quarters of their size once
// deflated, so 2000 files make an archive of about 20 MB.
const Archive& TheArchive() {
  static const Archive* archive = [] {
    Platform::Archive::ZipArchiveWriter writer;
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int f = 0; f < FILES; ++f) {
      std::vector<uint8_t> content(FILE_BYTES);
      for (size_t i = 0; i < content.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        content[i] = static_cast<uint8_t>('0' + (state & 63));
      }
      char name[96];
      std::snprintf(name, sizeof name, "Assets/LogicResources/Runtime/Data/part%02d/file%04d.bytes", f % FOLDERS, f);
      writer.AddEntry(name, std::move(content));
    }
    auto* a = new Archive();
    a->bytes = writer.ToBytes();
    a->hash = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(a->bytes.data(), a->bytes.size()));
    return a;
  }();
  return *archive;
}

fs::path BenchRoot(const char* side) {
  return fs::temp_directory_path() / ("bench-archives-" + std::to_string(::getpid()) + "-" + side);
}

// minizip over a buffer in memory.
struct MemoryFile {
  const uint8_t* data;
  uint64_t size;
  uint64_t at;
};

voidpf MemOpen(voidpf opaque, const void*, int) { return opaque; }
uLong MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* m = static_cast<MemoryFile*>(stream);
  const uint64_t n = std::min<uint64_t>(size, m->size - m->at);
  std::memcpy(buf, m->data + m->at, n);
  m->at += n;
  return static_cast<uLong>(n);
}
uLong MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T MemTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }
long MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* m = static_cast<MemoryFile*>(stream);
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = m->at;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = m->size;
  if (base + offset > m->size) return -1;
  m->at = base + offset;
  return 0;
}
int MemClose(voidpf, voidpf) { return 0; }
int MemError(voidpf, voidpf) { return 0; }

std::string EvpMd5Hex(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string text(length * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    text[2 * i] = hex[digest[i] >> 4];
    text[2 * i + 1] = hex[digest[i] & 15];
  }
  return text;
}

void MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  }
}

// The peer's add: MD5, then every entry written where its name says.
bool PeerAdd(const fs::path& root, const std::string& name, const std::string& hash, const std::vector<uint8_t>& data,
             std::vector<uint8_t>& scratch) {
  if (EvpMd5Hex(data) != hash) return false;
  MemoryFile file{data.data(), data.size(), 0};
  zlib_filefunc64_def io{};
  io.zopen64_file = MemOpen;
  io.zread_file = MemRead;
  io.zwrite_file = MemWrite;
  io.ztell64_file = MemTell;
  io.zseek64_file = MemSeek;
  io.zclose_file = MemClose;
  io.zerror_file = MemError;
  io.opaque = &file;
  unzFile zip = unzOpen2_64("memory", &io);
  if (zip == nullptr) return false;
  const std::string folder = (root / name).string();
  bool ok = unzGoToFirstFile(zip) == UNZ_OK;
  char entry[512];
  while (ok) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, entry, sizeof entry, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    const std::string path = folder + "/" + entry;
    if (path.back() == '/') {
      MakeParents(path);
    } else {
      if (scratch.size() < info.uncompressed_size) scratch.resize(info.uncompressed_size);
      if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
      const int n = unzReadCurrentFile(zip, scratch.data(), static_cast<unsigned>(info.uncompressed_size));
      unzCloseCurrentFile(zip);
      if (n < 0 || static_cast<uint64_t>(n) != info.uncompressed_size) return false;
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 && errno == ENOENT) {
        MakeParents(path);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      }
      if (fd < 0) return false;
      const bool written = ::write(fd, scratch.data(), static_cast<size_t>(n)) == n;
      ::close(fd);
      if (!written) return false;
    }
    const int next = unzGoToNextFile(zip);
    if (next == UNZ_END_OF_LIST_OF_FILE) break;
    ok = next == UNZ_OK;
  }
  unzClose(zip);
  if (!ok) return false;
  std::ofstream(folder + ".hash", std::ios::binary) << hash;
  return true;
}

// Every file under the root with its bytes, by relative path.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), root).generic_string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

bool TreesAgree(benchmark::State& state) {
  const Archive& a = TheArchive();
  const fs::path ours = BenchRoot("check-ours");
  const fs::path peer = BenchRoot("check-peer");
  fs::remove_all(ours);
  fs::remove_all(peer);
  bool added = false;
  {
    Client::Resources::ArchivesCache cache(ours.string());
    added = cache.Add("Data", a.hash, a.bytes);
  }
  fs::create_directories(peer);
  std::vector<uint8_t> scratch;
  const bool peerAdded = PeerAdd(peer, "Data", a.hash, a.bytes, scratch);
  const auto oursTree = Tree(ours);
  const bool same = added && peerAdded && oursTree.size() == FILES + 1 && oursTree == Tree(peer);
  fs::remove_all(ours);
  fs::remove_all(peer);
  return BenchSupport::Check(state, same, "the unpacked trees differ");
}

// Removes what the last add unpacked, outside the timing.
void EmptyFolder(benchmark::State& state, const fs::path& root) {
  state.PauseTiming();
  std::error_code error;
  fs::remove_all(root / "Data", error);
  fs::remove(root / "Data.hash", error);
  state.ResumeTiming();
}

void SetArchiveCounters(benchmark::State& state) {
  const Archive& a = TheArchive();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(a.bytes.size()));
  state.SetLabel(std::to_string(a.bytes.size() / 1000) + " kB, " + std::to_string(FILES) + " files");
}

void BM_ArchiveAdd_ours(benchmark::State& state) {
  if (!TreesAgree(state)) return;
  const Archive& a = TheArchive();
  const fs::path root = BenchRoot("ours");
  fs::remove_all(root);
  {
    Client::Resources::ArchivesCache cache(root.string());
    for (auto _ : state) {
      EmptyFolder(state, root);
      const bool added = cache.Add("Data", a.hash, a.bytes);
      if (!added) state.SkipWithError("the cache refused the archive");
    }
  }
  SetArchiveCounters(state);
  fs::remove_all(root);
}
BENCHMARK(BM_ArchiveAdd_ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveAdd_minizip(benchmark::State& state) {
  if (!TreesAgree(state)) return;
  const Archive& a = TheArchive();
  const fs::path root = BenchRoot("peer");
  fs::remove_all(root);
  fs::create_directories(root);
  std::vector<uint8_t> scratch;
  for (auto _ : state) {
    EmptyFolder(state, root);
    if (!PeerAdd(root, "Data", a.hash, a.bytes, scratch)) state.SkipWithError("minizip failed");
  }
  SetArchiveCounters(state);
  fs::remove_all(root);
}
BENCHMARK(BM_ArchiveAdd_minizip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Ours at least as fast as fmt; the cache at 0.9 of the peer's MB/s.
  return BenchSupport::RunWithRatios(argc, argv, "Application services against fmt and minizip",
                                     {{"HudLine_ours", "HudLine_fmt", 1.0},
                                      {"ArchiveAdd_ours", "ArchiveAdd_minizip", 1.0 / 0.9}});
}
