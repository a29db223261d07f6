/*
 * Runs the same bytes through two XML loaders and compares how each ended. Run turns a load into
 * an Outcome, Parsed and Streamed supply the two loaders, and LoadStorageXml compares their
 * outcomes. If both loaded, the saved text goes through both loaders again, and then the tree is
 * rebuilt so the raw data of its binary items can be checked.
 */
#include "fuzz/bodies/StorageXmlFuzz.h"

#include <exception>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"

namespace Shared::Storage::Fuzz {

namespace {

// How one reader ended.
struct Outcome {
  enum Kind { Loaded, Refused, Malformed, BadValue, Unexpected } kind = Unexpected;
  // Filled for bad values and unexpected exceptions; malformed XML leaves it empty, so only the
  // kind is compared there.
  std::string error;  // the kind of error raised
  std::string saved;  // the tree as XML when it loaded
};

template <class Load>
Outcome Run(Load&& load) {
  Outcome outcome;
  StorageFolder root;
  try {
    outcome.kind = load(root) ? Outcome::Loaded : Outcome::Refused;
  } catch (const XmlException&) {
    outcome.kind = Outcome::Malformed;
  } catch (const FormatException&) {
    outcome.kind = Outcome::BadValue;
    outcome.error = "format";
  } catch (const OverflowException&) {
    outcome.kind = Outcome::BadValue;
    outcome.error = "overflow";
  } catch (const std::exception& e) {
    outcome.kind = Outcome::Unexpected;
    outcome.error = e.what();
  }
  // Outside the try, so an exception while saving leaves Run instead of becoming an outcome.
  if (outcome.kind == Outcome::Loaded) outcome.saved = CStorageSerializer::saveStorageToString(root);
  return outcome;
}

Outcome Parsed(const uint8_t* data, size_t size) {
  return Run([&](StorageFolder& root) {
    XmlDocument doc;
    Xml::Parse(doc, data, size);
    return CStorageSerializer::loadFromXmlDocument(&doc, root);
  });
}

Outcome Streamed(const uint8_t* data, size_t size) {
  return Run([&](StorageFolder& root) {
    XmlReader reader(std::vector<char>(data, data + size));
    return CStorageSerializer::loadFromXmlDocument(&reader, root);
  });
}

// Reads the bytes as texts until they run out; every text must write and
// read back unchanged. Only the reader's own errors may stop it.
bool RawTextsRoundTrip(const StorageBinary& file) {
  const std::unique_ptr<BinaryReader> reader = file.GetRawReader();
  if (!reader) return true;
  // The guard bounds the work: texts after the first 1000 are not checked.
  for (int guard = 0; reader->Remaining() > 0 && guard < 1000; ++guard) {
    std::string text;
    try {
      text = reader->ReadString();
    } catch (const EndOfStreamException&) {
      // Arbitrary bytes need not end on a whole text, so running out partway passes.
      return true;
    } catch (const FormatException&) {
      return true;
    } catch (const IOException&) {
      return true;
    }
    const std::unique_ptr<BinaryWriter> writer = StorageBinary::GetRawWriter();
    writer->WriteString(text);
    StorageBinary copy;
    copy.SetRawData(writer.get());
    const std::unique_ptr<BinaryReader> back = copy.GetRawReader();
    // Bytes left over fail as well, since the copy holds exactly one text.
    if (!back || back->ReadString() != text || back->Remaining() != 0) return false;
  }
  return true;
}

bool FileItemsRoundTrip(StorageFolder& folder) {
  for (const StorageItemPtr& item : folder.Items()) {
    // Folders are walked to full depth; items that are neither folder nor binary are passed over.
    if (auto* sub = dynamic_cast<StorageFolder*>(item.get())) {
      if (!FileItemsRoundTrip(*sub)) return false;
    } else if (const auto* file = dynamic_cast<const StorageBinary*>(item.get())) {
      if (!RawTextsRoundTrip(*file)) return false;
    }
  }
  return true;
}

}  // namespace

bool LoadStorageXml(const uint8_t* data, size_t size) {
  const Outcome parsed = Parsed(data, size);
  const Outcome streamed = Streamed(data, size);
  if (parsed.kind == Outcome::Unexpected || streamed.kind == Outcome::Unexpected) return false;
  // Matching kinds are not enough: a format error against an overflow fails here, as do two loads
  // with different saved text.
  if (parsed.kind != streamed.kind || parsed.error != streamed.error || parsed.saved != streamed.saved) return false;
  if (parsed.kind != Outcome::Loaded) return true;

  // What was written reads back to the same text, through both readers.
  const Outcome again = Parsed(reinterpret_cast<const uint8_t*>(parsed.saved.data()), parsed.saved.size());
  const Outcome againStreamed = Streamed(reinterpret_cast<const uint8_t*>(parsed.saved.data()), parsed.saved.size());
  if (again.kind != Outcome::Loaded || again.saved != parsed.saved) return false;
  if (againStreamed.kind != Outcome::Loaded || againStreamed.saved != parsed.saved) return false;

  // Run drops its tree on return, so the bytes are loaded once more to reach the items.
  XmlDocument doc;
  Xml::Parse(doc, data, size);
  StorageFolder root;
  if (!CStorageSerializer::loadFromXmlDocument(&doc, root)) return false;
  return FileItemsRoundTrip(root);
}

}  // namespace Shared::Storage::Fuzz
