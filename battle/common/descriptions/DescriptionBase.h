#pragma once

// The base of the meta item database's id-and-tag records, and of its item
// descriptions: names, texts and icons shown for an item, where to find it,
// and whether drop and reward previews hide it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/common/descriptions/MetaRecords.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::CommonData {

class IDescriptionBase {
 public:
  virtual ~IDescriptionBase() = default;
  virtual int16_t GetId() const = 0;
  virtual const std::optional<std::string>& GetTag() const = 0;
};

class DescriptionBase : public IDescriptionBase, public Serializer::IDataStruct {
 public:
  int16_t Id = -1;
  // Null until given; the data files keep null apart from empty, as do the
  // item texts below.
  std::optional<std::string> Tag;

  int16_t GetId() const override { return Id; }
  const std::optional<std::string>& GetTag() const override { return Tag; }
  // "[DescriptionBase: id={0}, tag={1}]"
  virtual std::string ToString() const;
  // The id, then the tag; derived records add theirs after.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  DescriptionBase() = default;
};

class IItemBase {
 public:
  virtual ~IItemBase() = default;
  virtual ItemType ItemDescType2() const = 0;
};

class ItemBaseDescription : public DescriptionBase, public IItemBase {
 public:
  const std::optional<std::string>& Name() const { return _name; }
  const std::optional<std::string>& Description() const { return _description; }
  const std::optional<std::string>& Icon() const { return _icon; }
  void SetIcon(std::optional<std::string> v) { _icon = std::move(v); }
  const std::optional<std::string>& SmallIcon() const { return _smallIcon; }
  void SetSmallIcon(std::optional<std::string> v) { _smallIcon = std::move(v); }
  const std::vector<std::unique_ptr<WhereToFindItem>>& WhereToFind() const { return _whereToFind; }
  bool HideInDrop() const { return _hideInDrop; }
  bool HideInRewardPreview() const { return _hideInRewardPreview; }
  uint8_t ItemDescType() const { return ItemDescType2().Value; }

  // Once the whole database is loaded; item descriptions that complete
  // themselves from other records override it.
  virtual void OnPostprocess(ItemsDescriptions& itemsDescriptions);

  // "[[{0}] ItemBaseDescription: name='{1}' description='{2}' icon={3}
  // smallIcon={4} whereToFind={5}]", the hints' texts run together.
  std::string ToString() const override;
  bool Serialize(Serializer::IBinarySerializer& dst) override;

 protected:
  ItemBaseDescription() = default;

  std::optional<std::string> _name;
  std::optional<std::string> _description;
  std::optional<std::string> _icon;
  std::optional<std::string> _smallIcon;
  std::vector<std::unique_ptr<WhereToFindItem>> _whereToFind;
  bool _hideInDrop = false;
  bool _hideInRewardPreview = false;
};

class DescriptionBaseExtensions {
 public:
  // The first record whose id matches, from index 0; null when none does.
  template <class Ptr>
  static auto GetByDescId(const std::vector<Ptr>& descriptions, int16_t descId) -> decltype(&*descriptions[0]) {
    for (const Ptr& d : descriptions) {
      if (d && d->Id == descId) return &*d;
    }
    return nullptr;
  }
};

}  // namespace Shared::CommonData
