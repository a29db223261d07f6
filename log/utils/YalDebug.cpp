#include "log/utils/YalDebug.h"

#include "log/json/JsonUtils.h"
#include "platform/engine/EngineConsole.h"

namespace Yal::Debug {

void AssertWarning::Warn(std::string_view text) { Platform::Engine::EngineConsole().LogWarning(text); }

void AssertWarning::WarnFormat(std::string_view format, Shared::LogArgs args) {
  JsonFactory::ScopedStringWriter text;
  // A format that cannot be expanded is reported as it stands.
  if (JsonFactory::JsonUtils::CanExpand(format, args.size()))
    JsonFactory::JsonUtils::StringFormatTo(format, args, text.Writer(), false);
  else
    text.Text().assign(format);
  Warn(text.Text());
}

}  // namespace Yal::Debug
