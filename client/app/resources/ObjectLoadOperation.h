#pragma once

// The wait handle of an asynchronous asset load and its two kinds: an asset
// of a loaded bundle, an asset of the built-in resources.

#include <memory>
#include <string>
#include <typeindex>

#include "platform/bundles/AssetBundle.h"
#include "platform/resources/BuiltInResources.h"

namespace Client::Resources {

// The handle of an asynchronous asset load, a wait object for routines: a
// routine waiting on it resumes once keepWaiting turns false. Both kinds
// only forward to the engine's request they hold.
class ObjectLoadOperation {
 public:
  virtual ~ObjectLoadOperation() = default;
  bool keepWaiting() { return !isDone(); }
  virtual bool isDone() = 0;
  virtual float progress() const = 0;
  // The loaded object; null until done, or when there was none.
  virtual std::shared_ptr<void> Object() const = 0;
  // The object as the type it was requested as; null for another type.
  template <class T>
  std::shared_ptr<T> ObjectAs() const {
    return RequestedType() == std::type_index(typeid(T)) ? std::static_pointer_cast<T>(Object()) : nullptr;
  }

 protected:
  virtual std::type_index RequestedType() const = 0;
};

// An asset of a loaded bundle, loaded asynchronously.
class LoadAssetFromBundleOperation final : public ObjectLoadOperation {
 public:
  LoadAssetFromBundleOperation(Platform::Bundles::AssetBundle& bundle, const std::string& assetPath,
                               const Platform::Bundles::AssetType& type)
      : mRequest(bundle, assetPath, type) {}
  bool isDone() override { return mRequest.isDone(); }
  float progress() const override { return mRequest.progress(); }
  std::shared_ptr<void> Object() const override { return mRequest.asset(); }

 protected:
  std::type_index RequestedType() const override { return mRequest.type().Type; }

 private:
  Platform::Bundles::AssetBundleRequest mRequest;
};

// An asset of the application's built-in resources, loaded asynchronously.
class LoadAssetFromResourcesOperation final : public ObjectLoadOperation {
 public:
  LoadAssetFromResourcesOperation(const std::string& assetName, const Platform::Bundles::AssetType& type)
      : mRequest(assetName, type) {}
  template <class T>
  static std::shared_ptr<LoadAssetFromResourcesOperation> Start(const std::string& assetName) {
    return std::make_shared<LoadAssetFromResourcesOperation>(assetName, Platform::Bundles::AssetType::Of<T>());
  }
  bool isDone() override { return mRequest.isDone(); }
  float progress() const override { return mRequest.progress(); }
  std::shared_ptr<void> Object() const override { return mRequest.asset(); }

 protected:
  std::type_index RequestedType() const override { return mRequest.type().Type; }

 private:
  Platform::Resources::ResourceRequest mRequest;
};

}  // namespace Client::Resources
