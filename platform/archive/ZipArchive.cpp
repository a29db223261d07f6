/*
 * Turns collected entries into zip bytes and reads zip bytes back, through libzip and in memory.
 * The writer only gathers bytes until ToBytes builds the archive in a libzip buffer and copies it
 * out; Save goes through ToBytes. The reader opens the archive and lists its entries in the
 * constructor, and Read and ReadTo then hold each entry to the size in that list. An index means
 * the same entry in the list and in libzip. Much of the code settles who frees a libzip handle
 * when a step fails.
 */
#include "platform/archive/ZipArchive.h"

#include <zip.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace Platform::Archive {

namespace {

// The message is copied into the exception before unwinding starts, because libzip's error lives
// inside an archive or source that the holders below release on the way out.
[[noreturn]] void Fail(const std::string& what, zip_error_t* error) {
  std::string text = what;
  if (error != nullptr) {
    text += ": ";
    text += zip_error_strerror(error);
  }
  throw std::runtime_error(text);
}

// Frees what it holds when the write ends, however it ends.
struct SourceHolder {
  zip_source_t* Source = nullptr;
  ~SourceHolder() {
    if (Source != nullptr) zip_source_free(Source);
  }
};
struct ArchiveHolder {
  zip_t* Archive = nullptr;
  ~ArchiveHolder() {
    if (Archive != nullptr) zip_discard(Archive);
  }
};

}  // namespace

void ZipArchiveWriter::AddFile(const std::string& entryName, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno != 0 ? errno : ENOENT, std::generic_category(), "open " + path);
  // The extra parentheses keep this line from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::system_error(EIO, std::generic_category(), "read " + path);
  AddEntry(entryName, std::move(bytes));
}

void ZipArchiveWriter::AddEntry(const std::string& entryName, std::vector<uint8_t> bytes) {
  // Equal names are accepted here and count twice in EntryCount; ToBytes settles them.
  mEntries.push_back(Entry{entryName, std::move(bytes)});
}

std::vector<uint8_t> ZipArchiveWriter::ToBytes() const {
  if (mEntries.empty()) {
    // libzip writes nothing for an archive without entries; a reader still
    // wants the end-of-directory record.
    std::vector<uint8_t> empty(22, 0);
    // These four bytes are the record's signature. The zeros after them mean no entries and no
    // comment, and 22 bytes is the record's full length without a comment.
    empty[0] = 'P';
    empty[1] = 'K';
    empty[2] = 5;
    empty[3] = 6;
    return empty;
  }
  zip_error_t error;
  zip_error_init(&error);
  // Declared before the archive's holder so that it is destroyed after it: the archive gives up
  // its reference to the buffer first, then this holder releases the last one.
  SourceHolder target;
  target.Source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (target.Source == nullptr) {
    zip_error_fini(&error);
    throw std::runtime_error("zip: cannot make the archive buffer");
  }
  ArchiveHolder archive;
  // Success hands the source reference to the archive. On failure it stays with the caller, and
  // the holder frees it.
  archive.Archive = zip_open_from_source(target.Source, ZIP_TRUNCATE, &error);
  if (archive.Archive == nullptr) {
    std::string text = std::string("zip: cannot open the archive: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(text);
  }
  zip_error_fini(&error);
  // The archive now shares the target; keep it past zip_close.
  zip_source_keep(target.Source);

  for (const Entry& entry : mEntries) {
    // The final 0 leaves the bytes owned by mEntries. libzip reads them during zip_close, so they
    // must stay in place until then.
    zip_source_t* data = zip_source_buffer(archive.Archive, entry.Bytes.data(), entry.Bytes.size(), 0);
    if (data == nullptr) Fail("zip: cannot add " + entry.Name, zip_get_error(archive.Archive));
    // With ZIP_FL_OVERWRITE a later entry replaces an earlier one of the same name: two entries
    // "a.txt" give one, with the second's bytes. The archive takes over the data source only on
    // success, hence the free on failure.
    if (zip_file_add(archive.Archive, entry.Name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(data);
      Fail("zip: cannot add " + entry.Name, zip_get_error(archive.Archive));
    }
  }
  if (zip_close(archive.Archive) != 0) Fail("zip: cannot write the archive", zip_get_error(archive.Archive));
  // A successful zip_close has already freed the handle, so the holder must not discard it. After
  // a failed close the handle still exists and the holder does discard it.
  archive.Archive = nullptr;

  std::vector<uint8_t> out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(target.Source, &st) != 0) Fail("zip: cannot size the archive", zip_source_error(target.Source));
  if (zip_source_open(target.Source) != 0) Fail("zip: cannot read the archive", zip_source_error(target.Source));
  out.resize(size_t(st.size));
  size_t done = 0;
  while (done < out.size()) {
    // One read may return fewer bytes than asked for, so the loop goes on from where it stopped.
    // An early end or an error leaves `done` short, which the check after the loop reports.
    const zip_int64_t n = zip_source_read(target.Source, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  zip_source_close(target.Source);
  if (done != out.size()) throw std::runtime_error("zip: the archive read back short");
  return out;
}

// The archive is built completely before the first write, so a libzip failure leaves the stream
// untouched. The flush comes before the check so that errors held back by buffering are seen too.
void ZipArchiveWriter::Save(std::ostream& out) const {
  const std::vector<uint8_t> bytes = ToBytes();
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.flush();
  if (!out) throw std::runtime_error("zip: the archive could not be written to the stream");
}

struct ZipArchiveReader::State {
  zip_t* Archive = nullptr;
};

// A constructor that throws does not run the destructor, so each failing check here releases the
// archive and mState itself before throwing.
ZipArchiveReader::ZipArchiveReader(const std::vector<uint8_t>& bytes, const ZipReadOptions& options) : mState(new State()) {
  const uint64_t maxEntries = options.MaxEntries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    delete mState;
    throw std::runtime_error("zip: cannot read the archive buffer");
  }
  // ZIP_CHECKCONS makes libzip compare its directory records more strictly while opening. As in
  // the writer, the archive owns the source only once the open succeeds.
  mState->Archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (mState->Archive == nullptr) {
    std::string text = std::string("zip: not a readable archive: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    delete mState;
    throw std::runtime_error(text);
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(mState->Archive, 0);
  // Checked before the reserve, so a huge entry count cannot drive the allocation.
  if (count < 0 || static_cast<uint64_t>(count) > maxEntries) {
    zip_discard(mState->Archive);
    delete mState;
    throw std::runtime_error("zip: the archive holds more entries than allowed");
  }
  mEntries.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that does not read fails the whole archive; skipping it would shift later entries
    // in mEntries away from their libzip indexes.
    if (zip_stat_index(mState->Archive, static_cast<zip_uint64_t>(i), options.Utf8Names ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
      zip_discard(mState->Archive);
      delete mState;
      throw std::runtime_error("zip: an entry of the archive does not read");
    }
    Entry e;
    e.Name = st.name;
    // An unknown size counts as 0, so reading such an entry fails as soon as it yields a byte.
    e.Size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.CompressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    e.IsDirectory = !e.Name.empty() && e.Name.back() == '/';
    mEntries.push_back(std::move(e));
  }
}

ZipArchiveReader::~ZipArchiveReader() {
  if (mState->Archive != nullptr) zip_discard(mState->Archive);
  delete mState;
}

// Names are compared byte for byte, case included; of duplicates the first wins.
int64_t ZipArchiveReader::Find(const std::string& name) const {
  for (size_t i = 0; i < mEntries.size(); ++i) {
    if (mEntries[i].Name == name) return static_cast<int64_t>(i);
  }
  return -1;
}

// The declared size is checked against `maxBytes` before the buffer of that size is allocated.
// Both this and ReadTo use the reader's one libzip handle, although they are const.
std::vector<uint8_t> ZipArchiveReader::Read(size_t index, uint64_t maxBytes) const {
  if (index >= mEntries.size()) throw std::runtime_error("zip: no such entry");
  const Entry& e = mEntries[index];
  if (e.Size > maxBytes) throw std::runtime_error("zip: entry \"" + e.Name + "\" is larger than allowed");
  zip_file_t* file = zip_fopen_index(mState->Archive, index, 0);
  if (file == nullptr) {
    throw std::runtime_error("zip: entry \"" + e.Name + "\" cannot be opened: " + zip_strerror(mState->Archive));
  }
  std::vector<uint8_t> out(static_cast<size_t>(e.Size));
  uint64_t done = 0;
  while (done < e.Size) {
    const zip_int64_t n = zip_fread(file, out.data() + done, e.Size - done);
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  // More data than the directory says, a short read or a bad checksum.
  uint8_t extra = 0;
  // Asking for one more byte also takes libzip to the end of the data, where it compares the
  // checksum: 0 means a proper end, 1 surplus data and a negative value an error.
  const zip_int64_t more = done == e.Size ? zip_fread(file, &extra, 1) : 0;
  const int closed = zip_fclose(file);
  if (done != e.Size || more != 0 || closed != 0) {
    throw std::runtime_error("zip: entry \"" + e.Name + "\" is damaged");
  }
  return out;
}

// Pieces reach the sink before the checksum is known, so a caller must treat them as provisional
// until this returns. An empty entry returns without calling the sink.
void ZipArchiveReader::ReadTo(size_t index, uint64_t maxBytes, const std::function<void(const uint8_t*, size_t)>& sink) const {
  if (index >= mEntries.size()) throw std::runtime_error("zip: no such entry");
  const Entry& e = mEntries[index];
  if (e.Size > maxBytes) throw std::runtime_error("zip: entry \"" + e.Name + "\" is larger than allowed");
  zip_file_t* file = zip_fopen_index(mState->Archive, index, 0);
  if (file == nullptr) {
    throw std::runtime_error("zip: entry \"" + e.Name + "\" cannot be opened: " + zip_strerror(mState->Archive));
  }
  // Closes the entry when the sink or one of the checks throws.
  struct FileHolder {
    zip_file_t* File;
    ~FileHolder() {
      if (File != nullptr) zip_fclose(File);
    }
  } holder{file};
  std::vector<uint8_t> chunk(STREAM_CHUNK_BYTES);
  uint64_t done = 0;
  for (;;) {
    // One byte more than the declared rest, so that an entry which inflates
    // past its size shows itself without being inflated further.
    const uint64_t rest = e.Size - done;
    // With 100 bytes left, 101 are requested: 100 back is normal, 101 proves the entry too long.
    // With a full chunk or more left no extra byte fits, and a later round, at the latest the one
    // with a rest of 0, asks for it.
    const size_t want = rest >= chunk.size() ? chunk.size() : static_cast<size_t>(rest) + 1;
    const zip_int64_t n = zip_fread(file, chunk.data(), want);
    if (n < 0) throw std::runtime_error("zip: entry \"" + e.Name + "\" is damaged");
    if (n == 0) break;
    // Tested before the sink is called, so surplus bytes are not handed on.
    if (static_cast<uint64_t>(n) > rest) {
      throw std::runtime_error("zip: entry \"" + e.Name + "\" inflates past its declared size of " + std::to_string(e.Size) +
                               " bytes");
    }
    sink(chunk.data(), static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
  }
  // Cleared first so that the holder does not close the file a second time; the explicit close is
  // needed for its result.
  holder.File = nullptr;
  const int closed = zip_fclose(file);
  if (done != e.Size || closed != 0) throw std::runtime_error("zip: entry \"" + e.Name + "\" is damaged");
}

}  // namespace Platform::Archive
