#pragma once

// Storage trees from and to XML documents, files, strings and directories.
// Every bool is true on success. The loaders write only into the folder they
// are given; what was read before a failure stays in it.

#include <memory>
#include <string>
#include <vector>

#include "core/storage/StorageFolder.h"
#include "core/storage/Xml.h"

namespace Shared::Storage {

class CStorageSerializer {
 public:
  // The document's root element into strg_folder. No document: "XML
  // document is null"; a failed read: "Error while loadind quest storage".
  static bool loadFromXmlDocument(const XmlDocument* doc, StorageFolder& strg_folder);
  // Moves the reader to its first element and reads it. No reader: "XML
  // document is null"; a failed read: "Error while loading quest storage".
  // Malformed XML raises XmlException.
  static bool loadFromXmlDocument(XmlReader* xmlReader, StorageFolder& storageFolder);

  // The same as loadFromXmlReader.
  static bool loadFromFile(const std::string& file, StorageFolder& strg_folder, bool createRootFolder,
                           bool rootFilename);
  // Reads a file with the streaming reader. With createRootFolder the tree
  // goes into a new unnamed folder appended to storageFolder; with
  // rootFilename that target is named after the file ("data/Map1.level.xml"
  // -> "Map1"). A file that cannot be opened logs "Failed to load file "{0}",
  // see exception details below" and "Loading failed" and gives false.
  // Malformed XML and values that do not parse raise to the caller.
  static bool loadFromXmlReader(const std::string& file, StorageFolder& storageFolder, bool createRootFolder,
                                bool rootFilename);
  // As loadFromXmlReader, parsing the whole file first: malformed XML is
  // reported like a file that cannot be opened. Values that do not parse
  // still raise to the caller.
  static bool loadFromXDocument(const std::string& file, StorageFolder& strg_folder, bool createRootFolder,
                                bool rootFilename);
  // With createRootFolder, into a new unnamed folder appended to strg_folder.
  static bool loadFromXDoc(const XmlDocument* doc, StorageFolder& strg_folder, bool createRootFolder);

  // Every file of one directory in character-code order, each into a folder
  // of its own (under a group folder named after the directory with
  // `group`). A missing directory gives false silently; an error raised
  // while loading is logged as "Load from directory failed {0}, {1}".
  static bool loadFromDirectory(const std::string& _dataPath, StorageFolder& strg_folder, bool group,
                                bool rootFilename, bool xmlExtentionOnly);
  // The directory and every directory below it, depth first; the first
  // false stops the walk.
  static bool loadDirectoriesRecursive(const std::string& _dataPath, StorageFolder& strg_folder, bool groupByFolder,
                                       bool rootFilename, bool xmlExtentionOnly);

  // A new document whose root element is the folder.
  static std::unique_ptr<XmlDocument> saveStorageToXmlDocument(const StorageFolder& folder);
  // An XML declaration and the folder, UTF-8, indented; an existing file is
  // replaced. False (with "Failed to save file "{0}"") when it cannot be written.
  static bool saveStorageToFile(const std::string& filename, const StorageFolder& folder);
  // Indented XML without a declaration.
  static std::string saveStorageToString(const StorageFolder& folder);
};

class StorageTools {
 public:
  // The files directly in the directory (its path joined with each name),
  // sorted by character code; empty for a missing directory.
  static std::vector<std::string> GetFiles(const std::string& path);
  // The same for the directories directly in it.
  static std::vector<std::string> GetDirectories(const std::string& path);

  // Every directory below a path, depth first, each before its own
  // subdirectories, siblings in character-code order; each directory is
  // listed when the walk reaches it. A directory that is already on the way
  // down (a link back up) is yielded but not entered again.
  class DirectoryWalk {
   public:
    explicit DirectoryWalk(std::string root);
    // The next directory, false after the last.
    bool Next(std::string& path);

    class Iterator {
     public:
      using value_type = std::string;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      explicit Iterator(DirectoryWalk* walk) : mWalk(walk) { ++*this; }
      const std::string& operator*() const { return mCurrent; }
      Iterator& operator++() {
        if (mWalk && !mWalk->Next(mCurrent)) mWalk = nullptr;
        return *this;
      }
      void operator++(int) { ++*this; }
      bool operator==(const Iterator& other) const { return mWalk == other.mWalk; }

     private:
      DirectoryWalk* mWalk = nullptr;
      std::string mCurrent;
    };
    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(); }

   private:
    struct Level {
      std::vector<std::string> directories;
      size_t next = 0;
      std::string canonical;
    };
    std::vector<Level> mLevels;
    bool mStarted = false;
    std::string mRoot;
    std::string mLast;
  };
  static DirectoryWalk GetAllDirectories(const std::string& path) { return DirectoryWalk(path); }
};

}  // namespace Shared::Storage
