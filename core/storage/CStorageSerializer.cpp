/*
 * Moves storage trees between StorageFolder and XML, on disk or in memory. The file loaders open
 * or parse the source first, then choose the target folder, fill it through loadFromXmlDocument
 * and set its name last. Directory loading repeats this file by file, and the recursive form takes
 * its paths from a DirectoryWalk that lists directories as it goes. Saving builds a document first
 * and then writes it to a file or a string.
 */
#include "core/storage/CStorageSerializer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/diag/LogFront.h"
#include "core/text/Utf16.h"

namespace Shared::Storage {

namespace {

namespace fs = std::filesystem;

// The file's name without its directories, cut before the first ".".
std::string RootNameOf(const std::string& file) {
  // The directories go first, so that a dot in one of them does not cut the name: "a.b/Map1.xml"
  // gives "Map1". A name that begins with a dot comes out empty.
  const size_t slash = file.find_last_of('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void LogLoadFailure(const std::string& file, const std::exception& e) {
  LogFront::e("Failed to load file \"{0}\", see exception details below", file);
  LogFront::wtf("Loading failed", e);
}

// The target of a file load: a new unnamed folder appended to `folder`, or
// the folder itself.
StorageFolder& TargetOf(StorageFolder& folder, bool createRootFolder) {
  if (!createRootFolder) return folder;
  auto root = std::make_shared<StorageFolder>();
  // The reference is taken before the pointer is moved away. It stays valid as long as the parent
  // folder keeps the item.
  StorageFolder& target = *root;
  folder.AddItem(std::move(root));
  return target;
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Directory iteration has no specified order, so sorting is what makes the load order repeatable.
void SortByCharacterCode(std::vector<std::string>& paths) {
  std::sort(paths.begin(), paths.end(),
            [](const std::string& a, const std::string& b) { return Utf16::CompareOrdinal(a, b) < 0; });
}

// The entries of a directory that are files (or directories); a missing
// directory has none, one that cannot be listed raises IOException.
std::vector<std::string> ListEntries(const std::string& path, bool directories) {
  std::vector<std::string> out;
  std::error_code ec;
  // An error while checking the path also ends here, with an empty list.
  if (!fs::is_directory(path, ec)) return out;
  fs::directory_iterator it(path, ec);
  if (ec) throw IOException("Could not list the directory '" + path + "': " + ec.message());
  // A failed increment turns the iterator into the end iterator, so the loop just stops; the check
  // of ec after it tells a failure from a normal end.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A separate error code, so that an entry whose type cannot be read is skipped without ending
    // the listing. Both type checks follow symbolic links, so a link to a directory counts as a
    // directory, which is why DirectoryWalk has to watch for loops.
    std::error_code typeError;
    const bool isDirectory = it->is_directory(typeError);
    const bool isFile = !isDirectory && it->is_regular_file(typeError);
    if (directories ? isDirectory : isFile) out.push_back(Join(path, it->path().filename().string()));
  }
  if (ec) throw IOException("Could not list the directory '" + path + "': " + ec.message());
  SortByCharacterCode(out);
  return out;
}

// Resolves links and dots, so that two routes to the same directory compare equal. If that fails,
// the path stands for itself.
std::string CanonicalOf(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

bool CStorageSerializer::loadFromXmlDocument(const XmlDocument* doc, StorageFolder& strg_folder) {
  if (!doc) {
    LogFront::e("XML document is null");
    return false;
  }
  if (!strg_folder.Deserialize(doc->document_element(), 0)) {
    LogFront::e("Error while loadind quest storage");
    return false;
  }
  return true;
}

bool CStorageSerializer::loadFromXmlDocument(XmlReader* xmlReader, StorageFolder& storageFolder) {
  if (!xmlReader) {
    LogFront::e("XML document is null");
    return false;
  }
  // The node type is tested before reading, so a reader already on an element does not move. If
  // the input ends without an element, Deserialize is still called and its result decides.
  while (xmlReader->NodeType() != XmlNodeType::Element && xmlReader->Read()) {
  }
  if (!storageFolder.Deserialize(*xmlReader, 0)) {
    LogFront::e("Error while loading quest storage");
    return false;
  }
  return true;
}

bool CStorageSerializer::loadFromFile(const std::string& file, StorageFolder& strg_folder, bool createRootFolder,
                                      bool rootFilename) {
  return loadFromXmlReader(file, strg_folder, createRootFolder, rootFilename);
}

bool CStorageSerializer::loadFromXmlReader(const std::string& file, StorageFolder& storageFolder,
                                           bool createRootFolder, bool rootFilename) {
  std::unique_ptr<XmlReader> reader;
  try {
    reader = XmlReader::FromFile(file);
  } catch (const std::exception& e) {
    LogLoadFailure(file, e);
    return false;
  }
  // Chosen after the file was opened, so a file that cannot be opened adds no empty folder. A read
  // that fails later leaves the new folder in place.
  StorageFolder& target = TargetOf(storageFolder, createRootFolder);
  if (!loadFromXmlDocument(reader.get(), target)) return false;
  // Done after the read, so the file's name wins over one set while reading.
  if (rootFilename) target.SetName(RootNameOf(file));
  return true;
}

bool CStorageSerializer::loadFromXDocument(const std::string& file, StorageFolder& strg_folder,
                                           bool createRootFolder, bool rootFilename) {
  XmlDocument doc;
  // Declared outside the try block because the document may point into this buffer after parsing
  // in place, so the text has to live as long as doc is used.
  XmlText text;
  try {
    text = Xml::ReadFile(file);
    Xml::ParseInPlace(doc, text);
  } catch (const std::exception& e) {
    LogLoadFailure(file, e);
    return false;
  }
  StorageFolder& target = TargetOf(strg_folder, createRootFolder);
  if (!loadFromXmlDocument(&doc, target)) return false;
  if (rootFilename) target.SetName(RootNameOf(file));
  return true;
}

bool CStorageSerializer::loadFromXDoc(const XmlDocument* doc, StorageFolder& strg_folder, bool createRootFolder) {
  // The target is made before the document is checked, so with createRootFolder a null doc still
  // leaves a new folder behind.
  return loadFromXmlDocument(doc, TargetOf(strg_folder, createRootFolder));
}

// Stops at the first file that fails, keeping the folders of the files before it. Exceptions from
// listing or reading, such as malformed XML, end here as a logged false.
bool CStorageSerializer::loadFromDirectory(const std::string& _dataPath, StorageFolder& strg_folder, bool group,
                                           bool rootFilename, bool xmlExtentionOnly) {
  std::error_code ec;
  if (!fs::is_directory(_dataPath, ec)) return false;
  try {
    StorageFolder* target = &strg_folder;
    bool grouped = false;
    for (const std::string& file : StorageTools::GetFiles(_dataPath)) {
      // A directory without files never gets here and so adds no group folder.
      if (group && !grouped) {
        // Made at the directory's first file, even when that file is skipped.
        const size_t slash = _dataPath.find_last_of('/');
        auto groupFolder =
            std::make_shared<StorageFolder>(slash == std::string::npos ? _dataPath : _dataPath.substr(slash + 1));
        target = groupFolder.get();
        strg_folder.AddItem(std::move(groupFolder));
        grouped = true;
      }
      // The size check keeps the subtraction from wrapping on short paths. The comparison is
      // case-sensitive, so "a.XML" is skipped.
      if (xmlExtentionOnly && !(file.size() >= 4 && file.compare(file.size() - 4, 4, ".xml") == 0)) continue;
      if (!loadFromXmlReader(file, *target, true, rootFilename)) return false;
    }
  } catch (const std::exception& e) {
    LogFront::e("Load from directory failed {0}, {1}", _dataPath, e.what());
    return false;
  }
  return true;
}

bool CStorageSerializer::loadDirectoriesRecursive(const std::string& _dataPath, StorageFolder& strg_folder,
                                                  bool groupByFolder, bool rootFilename, bool xmlExtentionOnly) {
  // The walk yields just the directories below the path, so the path itself is loaded first. Group
  // folders all go straight into strg_folder: the result is flat and does not mirror the nesting
  // on disk.
  if (!loadFromDirectory(_dataPath, strg_folder, groupByFolder, rootFilename, xmlExtentionOnly)) return false;
  // The loop keeps the returned walk alive until it ends, which its iterator needs because it
  // points into the walk.
  for (const std::string& directory : StorageTools::GetAllDirectories(_dataPath)) {
    if (!loadFromDirectory(directory, strg_folder, groupByFolder, rootFilename, xmlExtentionOnly)) return false;
  }
  return true;
}

std::unique_ptr<XmlDocument> CStorageSerializer::saveStorageToXmlDocument(const StorageFolder& folder) {
  auto doc = std::make_unique<XmlDocument>();
  folder.Serialize(*doc, 0);
  return doc;
}

bool CStorageSerializer::saveStorageToFile(const std::string& filename, const StorageFolder& folder) {
  const std::unique_ptr<XmlDocument> doc = saveStorageToXmlDocument(folder);
  // The folder's element is already in the document, so the declaration has to be put in front of
  // it. Adding it by hand is what gets the encoding into the output.
  pugi::xml_node declaration = doc->prepend_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("utf-8");
  if (!doc->save_file(filename.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8)) {
    LogFront::e("Failed to save file \"{0}\"", filename);
    return false;
  }
  return true;
}

std::string CStorageSerializer::saveStorageToString(const StorageFolder& folder) {
  const std::unique_ptr<XmlDocument> doc = saveStorageToXmlDocument(folder);
  struct StringWriter final : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  // Without format_no_declaration pugixml would add a declaration of its own to a document that
  // has none.
  doc->save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(writer.text);
}

// ---------------------------------------------------------------------------
// StorageTools

std::vector<std::string> StorageTools::GetFiles(const std::string& path) { return ListEntries(path, false); }

std::vector<std::string> StorageTools::GetDirectories(const std::string& path) { return ListEntries(path, true); }

StorageTools::DirectoryWalk::DirectoryWalk(std::string root) : mRoot(std::move(root)) {}

// mLevels is a stack of the open directories, each with its sorted children and the index of the
// next one. A directory is entered on the call after it was handed out, so the caller is done with
// it before it is listed. With a, a/x and b below the root, the calls give a, a/x, b and then
// false.
bool StorageTools::DirectoryWalk::Next(std::string& path) {
  if (!mStarted) {
    mStarted = true;
    // The root's resolved path is kept as well, so a link back to the root is recognised.
    mLevels.push_back(Level{{}, 0, CanonicalOf(mRoot)});
    try {
      mLevels.back().directories = GetDirectories(mRoot);
    } catch (const std::exception&) {
      // A directory that cannot be listed has nothing to walk into; its own
      // load reports the failure.
    }
  } else if (!mLevels.empty() && !mLast.empty()) {
    // Enter the directory handed out last, unless it leads back up.
    const std::string canonical = CanonicalOf(mLast);
    // Compares with the open levels only. That is enough to break loops, while a directory reached
    // by two separate links is walked both times.
    const bool onTheWayDown = std::any_of(mLevels.begin(), mLevels.end(),
                                          [&](const Level& level) { return level.canonical == canonical; });
    if (!onTheWayDown) {
      Level level{{}, 0, canonical};
      try {
        // If this throws, the level is still pushed with no children, and the loop below drops it
        // again.
        level.directories = GetDirectories(mLast);
      } catch (const std::exception&) {
      }
      mLevels.push_back(std::move(level));
    }
  }
  while (!mLevels.empty()) {
    // Taken after any push, since growing the vector could move its levels.
    Level& top = mLevels.back();
    if (top.next >= top.directories.size()) {
      // A finished level gives way to its parent, which goes on at its saved index.
      mLevels.pop_back();
      continue;
    }
    mLast = top.directories[top.next++];
    path = mLast;
    return true;
  }
  // With the stack empty and no last directory, every further call gives false again.
  mLast.clear();
  return false;
}

}  // namespace Shared::Storage
