#pragma once

// The configuration share's editor data: the base of editor data assets and
// the models of an editor-authored state graph (states, transitions, and
// conditions over numbered variables). The client carries them for the data
// the editor writes; nothing reads them at run time. The models' binary
// layout is the order of their Serialize calls.

#include <cstdint>
#include <memory>
#include <vector>

#include "serializer/binary/IBinarySerializer.h"
#include "serializer/binary/IDataStruct.h"

namespace Client {

// The base of editor data assets.
class YALBaseDataObject {
 public:
  virtual ~YALBaseDataObject() = default;
  virtual void OnInitialize() {}
  int32_t editorTags = 0;
};

class YALDataObject : public YALBaseDataObject {
 public:
  int32_t id = 0;
};

// A condition over one variable of the graph; the stored value is the left
// operand ("Greater": the stored value is greater than the given one).
class YALMutantVariable final : public Serializer::IDataStruct {
 public:
  enum class Type : int32_t { Int = 0, Float = 1, Bool = 2 };
  enum class Comparison : int32_t { Greater = 0, Less = 1, Equals = 2, NotEqual = 3 };

  int32_t id = 0;
  int32_t type = 0;
  int32_t comparison = 0;
  int32_t intValue = 0;
  bool boolValue = false;
  float floatValue = 0;

  // False unless the variable has the value's type; any other comparison
  // code is false too. The bool form ignores the comparison.
  bool Compare(int32_t value) const;
  bool Compare(float value) const;
  bool Compare(bool value) const;

  // id, type, comparison, intValue, boolValue, floatValue.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class YALStateTransition final : public Serializer::IDataStruct {
 public:
  int32_t stateIndex = -1;
  float exitTime = -1.0f;
  std::vector<std::unique_ptr<YALMutantVariable>> conditions;

  // stateIndex, exitTime, then the conditions as a list of data structures.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

class YALState final : public Serializer::IDataStruct {
 public:
  int32_t id = 0;
  // The position in the graph editor.
  int32_t xCoord = 0;
  int32_t yCoord = 0;
  std::vector<std::unique_ptr<YALStateTransition>> transitions;

  // id, xCoord, yCoord, then the transitions as a list of data structures.
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace Client
