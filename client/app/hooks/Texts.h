#pragma once

// Localized texts as the meta rules use them: a term looked up when shown
// and placeholders "{0}", "{1}" ... replaced afterwards. The localization
// layer installs its lookup at start-up; until then a term shows in the
// form of a term without a translation, "!&?[term]?&!".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Client::Hooks {

std::string Localize(std::string_view term);
// Installs the lookup (an empty one restores the untranslated form).
void SetLocalizer(std::function<std::string(std::string_view)> localizer);
bool HasLocalizer();
// `text` with every "{index}" replaced by `value`.
std::string ReplaceArgument(std::string text, int32_t index, std::string_view value);

}  // namespace Client::Hooks
