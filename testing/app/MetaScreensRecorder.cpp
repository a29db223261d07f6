#include "testing/app/MetaScreensRecorder.h"

#include "client/app/hooks/Texts.h"
#include "core/NumberText.h"
#include "meta/models/BuildingModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/ItemUpdates.h"

namespace Testing::App {

MetaScreensRecorder::MetaScreensRecorder() : mPrevious(Client::Hooks::SetMetaScreens(this)) {}

MetaScreensRecorder::~MetaScreensRecorder() { Client::Hooks::SetMetaScreens(mPrevious); }

void MetaScreensRecorder::ShowPowerUp(float oldPower, float newPower) {
  Lines.push_back("power " + Shared::Numeric::ToGeneral(oldPower) + " " + Shared::Numeric::ToGeneral(newPower));
}

void MetaScreensRecorder::ShowInfoMessage(const std::string& text) { Lines.push_back("info " + text); }

void MetaScreensRecorder::ShowDialog(const Client::Hooks::DialogRequest& dialog) {
  Lines.push_back("dialog " + std::to_string(dialog.WindowId) + " " + dialog.Title + " | " + dialog.Text + " | " +
                  dialog.ConfirmCaption + " | " + dialog.CancelCaption);
  LastDialog = dialog;
}

void MetaScreensRecorder::ShowAlert(const std::string& title, const std::string& text, const std::string& button) {
  Lines.push_back("alert " + title + " | " + text + " | " + button);
}

void MetaScreensRecorder::OpenWindow(int32_t windowId) { Lines.push_back("open " + std::to_string(windowId)); }

void MetaScreensRecorder::OpenEquipmentSelection(const Shared::ArvMeta::Items::HeroItem& hero, int16_t equipmentTypeId) {
  Lines.push_back("equip-select " + hero.ItemId.ToString() + " " + std::to_string(equipmentTypeId));
}

void MetaScreensRecorder::OpenBuildingWindow(const Shared::ArvMeta::Items::BuildingItem& building) {
  Lines.push_back("building " + building.ItemId.ToString());
}

void MetaScreensRecorder::OpenSpinner() {
  ++OpenSpinners;
  Lines.push_back("spinner open");
}

void MetaScreensRecorder::CloseSpinner() {
  --OpenSpinners;
  Lines.push_back("spinner close");
}

void MetaScreensRecorder::ShowRewards(const Shared::ArvMeta::ItemsDropData& drop) {
  Lines.push_back("rewards " + std::to_string(drop.Items.size()));
}

TermLocalizer::TermLocalizer() {
  Client::Hooks::SetLocalizer([](std::string_view term) { return "<" + std::string(term) + ">"; });
}

TermLocalizer::~TermLocalizer() { Client::Hooks::SetLocalizer({}); }

}  // namespace Testing::App
