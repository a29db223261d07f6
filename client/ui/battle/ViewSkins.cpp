#include "client/ui/battle/ViewSkins.h"

#include <utility>
#include <vector>

#include "battle/common/descriptions/CommonResoucesFactory.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "log/Log.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/tools/BlobData.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;

std::string ViewSkins::UnitTemplatePath(const std::string& descriptionName) {
  return "Assets/_DATA/Prefabs/Units/" + descriptionName + ".prefab";
}

std::unique_ptr<Common::Descriptions> ViewSkins::WithDefaultSkins(const Common::Descriptions& loaded) {
  Common::CommonResoucesFactory factory;
  Serializer::BlobData<Common::UnitDescriptionsContainer> blob;
  blob.Container = std::make_unique<Common::UnitDescriptionsContainer>();
  blob.DataDesc = std::vector<Serializer::DataTypeDesc>{};
  for (const auto& [path, description] : loaded.UnitDescriptions()) {
    // Copied through the descriptions' own factory, which knows what they hold.
    Serializer::DataWriter writer(factory);
    std::unique_ptr<Common::UnitDescriptionData> lent(const_cast<Common::UnitDescriptionData*>(&description->Data()));
    const bool written = writer.Add(lent);
    (void)lent.release();
    std::unique_ptr<Common::UnitDescriptionData> copy;
    if (written) {
      const std::vector<uint8_t> bytes = writer.ToArray();
      Serializer::DataReader reader(factory, nullptr);
      reader.Reader.Reset(bytes, 0, -1);
      if (!reader.Add(copy)) copy.reset();
    }
    if (copy == nullptr) {
      Shared::Log::e("The unit description {0} does not copy; the view has no skins", path);
      return nullptr;
    }
    if (copy->SkinData == nullptr || copy->SkinData->Skins().empty()) {
      std::vector<std::unique_ptr<Common::UnitSkinData>> skins;
      auto skin = std::make_unique<Common::UnitSkinData>(int16_t(0), "default");
      skin->SetData(Common::UnitSkinDataKind::Model, UnitTemplatePath(copy->Name));
      skins.push_back(std::move(skin));
      copy->SkinData = std::make_unique<Common::UnitSkinSetData>(std::move(skins));
    }
    blob.Container->Units.push_back(std::move(copy));
  }
  Serializer::DataWriter writer(factory);
  blob.Serialize(writer);
  auto descriptions = std::make_unique<Common::Descriptions>();
  if (!descriptions->SetDescriptionsData("view", writer.ToArray())) {
    Shared::Log::e("The unit descriptions with view skins do not read back");
    return nullptr;
  }
  return descriptions;
}

}  // namespace Client::Battle::View
