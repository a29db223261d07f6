/*
 * Evaluates conditions over stored variables and writes the parts of a state graph in their binary
 * layout. Each Compare overload first checks the type tag and then looks at the one value field
 * that belongs to it. A state serializes its transitions and a transition its conditions, each
 * list coming after its owner's plain fields.
 */
#include "client/app/account/YALDataObjects.h"

namespace Client {

namespace {
template <class T>
bool CompareStored(int32_t comparison, T stored, T value) {
  switch (static_cast<YALMutantVariable::Comparison>(comparison)) {
    // A stored 5 and a given 3 are tested as 5 > 3, which is true.
    case YALMutantVariable::Comparison::Greater:
      return stored > value;
    case YALMutantVariable::Comparison::Less:
      return stored < value;
    case YALMutantVariable::Comparison::Equals:
      return stored == value;
    case YALMutantVariable::Comparison::NotEqual:
      return stored != value;
  }
  // Reached when the stored number names no enumerator, since the cast from int32_t does not check
  // it.
  return false;
}
}  // namespace

bool YALMutantVariable::Compare(int32_t value) const {
  return type == static_cast<int32_t>(Type::Int) && CompareStored(comparison, intValue, value);
}

bool YALMutantVariable::Compare(float value) const {
  return type == static_cast<int32_t>(Type::Float) && CompareStored(comparison, floatValue, value);
}

bool YALMutantVariable::Compare(bool value) const { return type == static_cast<int32_t>(Type::Bool) && boolValue == value; }

bool YALMutantVariable::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(id);
  dst.Add(type);
  dst.Add(comparison);
  dst.Add(intValue);
  dst.Add(boolValue);
  dst.Add(floatValue);
  return true;
}

bool YALStateTransition::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(stateIndex);
  dst.Add(exitTime);
  return dst.Add(conditions);
}

bool YALState::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(id);
  dst.Add(xCoord);
  dst.Add(yCoord);
  return dst.Add(transitions);
}

}  // namespace Client
