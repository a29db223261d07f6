#pragma once

// The engine's asset bundles, in our own form: a zip archive of named
// assets (entry name = asset path). The manifest bundle holds one asset,
// "AssetBundleManifest", a JSON object {"bundles": {"<name>": "<hash>"}}
// naming every bundle and its content hash. Loaded assets are kept per path
// and type by their bundle and shared with their users; unloading a bundle
// with its objects drops the bundle's references (users keep what they hold).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Platform::Bundles {

// The bytes of one asset, typed on load by T::FromAsset(path, bytes), which
// gives null for an asset that is not a T.
//
// An asset type without templates, for interfaces that hand assets of any
// type through one virtual call: the type and its FromAsset.
struct AssetType {
  std::type_index Type;
  std::shared_ptr<void> (*Make)(const std::string& path, const std::vector<uint8_t>& bytes);

  template <class T>
  static AssetType Of() {
    return AssetType{std::type_index(typeid(T)),
                     [](const std::string& path, const std::vector<uint8_t>& bytes) -> std::shared_ptr<void> {
                       return T::FromAsset(path, bytes);
                     }};
  }
};

class TextAsset {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes) : mName(std::move(name)), mBytes(std::move(bytes)) {}
  static std::shared_ptr<TextAsset> FromAsset(const std::string& path, const std::vector<uint8_t>& bytes) {
    return std::make_shared<TextAsset>(path, bytes);
  }
  const std::string& name() const { return mName; }
  const std::vector<uint8_t>& bytes() const { return mBytes; }
  std::string text() const { return std::string(mBytes.begin(), mBytes.end()); }

 private:
  std::string mName;
  std::vector<uint8_t> mBytes;
};

// A font of the text renderer: TrueType or OpenType bytes (a font file or a
// collection). Bytes that do not start as one are not a font.
class FontAsset {
 public:
  enum class Format : uint8_t { TrueType, OpenType, Collection };
  FontAsset(std::string name, Format format, std::vector<uint8_t> bytes)
      : mName(std::move(name)), mFormat(format), mBytes(std::move(bytes)) {}
  static std::shared_ptr<FontAsset> FromAsset(const std::string& path, const std::vector<uint8_t>& bytes);
  const std::string& name() const { return mName; }
  Format format() const { return mFormat; }
  const std::vector<uint8_t>& bytes() const { return mBytes; }

 private:
  std::string mName;
  Format mFormat;
  std::vector<uint8_t> mBytes;
};

class AssetBundleManifest {
 public:
  // Throws std::runtime_error for a text that is not a manifest.
  static AssetBundleManifest Parse(std::string_view json);
  std::vector<std::string> GetAllAssetBundles() const;
  // "" for an unknown bundle.
  std::string GetAssetBundleHash(const std::string& bundle) const;
  void Add(std::string bundle, std::string hash) { mHashes[std::move(bundle)] = std::move(hash); }
  std::string ToJson() const;

 private:
  std::map<std::string, std::string> mHashes;
};

class AssetBundle {
 public:
  static constexpr const char* MANIFEST_ASSET = "AssetBundleManifest";
  // The largest asset a bundle may hold, and the most assets.
  static constexpr uint64_t MAX_ASSET_BYTES = 256ull * 1024 * 1024;
  static constexpr uint64_t MAX_ASSETS = 1u << 16;

  // Null for bytes that are not a bundle (the reason in `error`).
  static std::unique_ptr<AssetBundle> LoadFromMemory(std::string name, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
  static std::unique_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  // The bytes of a bundle from named assets (what the packager writes).
  static std::vector<uint8_t> Build(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& assets);

  const std::string& name() const { return mName; }
  bool Contains(const std::string& path) const { return mAssets.find(path) != mAssets.end(); }
  std::vector<std::string> GetAllAssetNames() const;
  const std::vector<uint8_t>* AssetBytes(const std::string& path) const;

  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& path) {
    return std::static_pointer_cast<T>(LoadAsset(path, AssetType::Of<T>()));
  }
  // The asset as `type` (kept: a second load hands out the same object);
  // null when the bundle has no such asset or it is not of that type.
  std::shared_ptr<void> LoadAsset(const std::string& path, const AssetType& type);
  // The manifest asset, when this is the manifest bundle.
  std::optional<AssetBundleManifest> LoadManifest(std::string* error = nullptr) const;

  // Frees the loaded objects when asked; the bundle's data goes either way.
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const { return mUnloaded; }

 private:
  std::string mName;
  std::map<std::string, std::vector<uint8_t>> mAssets;
  std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void>> mLoaded;
  bool mUnloaded = false;
};

// An asynchronous load of a bundle from a file: done at the next frame's
// poll (isDone), with the bundle or none.
class AssetBundleCreateRequest {
 public:
  explicit AssetBundleCreateRequest(std::string path) : mPath(std::move(path)) {}
  bool isDone();
  float progress() const { return mDone ? 1.0f : 0.0f; }
  // The bundle, handed over once; null when the file is not a bundle.
  std::unique_ptr<AssetBundle> TakeBundle() { return std::move(mBundle); }
  const std::string& error() const { return mError; }

 private:
  std::string mPath;
  bool mDone = false;
  bool mPolled = false;
  std::unique_ptr<AssetBundle> mBundle;
  std::string mError;
};

// An asynchronous load of an asset from a loaded bundle: done at the next
// frame's poll (isDone), with the asset or none. The asset is taken from the
// bundle when the request is made, so a bundle unloaded meanwhile leaves
// the request whole.
class AssetBundleRequest {
 public:
  AssetBundleRequest(AssetBundle& bundle, const std::string& path, AssetType type)
      : mType(type), mLoaded(bundle.LoadAsset(path, type)) {}
  bool isDone();
  float progress() const { return mDone ? 1.0f : 0.0f; }
  // The asset once done; null before or when there was none of that type.
  const std::shared_ptr<void>& asset() const { return mAsset; }
  const AssetType& type() const { return mType; }

 private:
  AssetType mType;
  std::shared_ptr<void> mLoaded;
  bool mDone = false;
  bool mPolled = false;
  std::shared_ptr<void> mAsset;
};

// The engine's cache of downloaded bundles by version. Bundles here are
// always read from their files, so there is nothing to clear; the calls are
// counted for tests.
class Caching {
 public:
  static bool ClearCachedVersion(const std::string& bundleName, const std::string& hash);
  static int64_t ClearCount();
};

}  // namespace Platform::Bundles
