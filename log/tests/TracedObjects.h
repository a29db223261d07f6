#pragma once

// The object tracer's test objects. The tracer keys objects by their full type
// names and the tests compare those names, so these types live in no test
// file's namespace.

#include "platform/engine/EngineObject.h"

namespace Platform::Editor {
// An editor type: the tracer leaves it out.
struct Inspector final : Platform::Engine::EngineObject {
  using EngineObject::EngineObject;
};
}  // namespace Platform::Editor

// Only the probe tests include this: a type of the anonymous namespace, named
// "(anonymous namespace)::Prop".
namespace {
struct Prop final : Platform::Engine::EngineObject {
  using EngineObject::EngineObject;
};
}  // namespace
