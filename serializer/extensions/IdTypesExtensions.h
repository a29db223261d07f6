#pragma once

// Typed ids inside models: the raw value through the primitive Add of the
// id's width (ID 32, IDLong 64, IDShort 16, IDSByte 8 bits). One call writes
// the id or, on a reader, replaces it with the id read. Arrays and lists are
// a length prefix (null for an absent array) and then each id; an optional id
// is a bool presence flag and then the id when present.
//
// The array and list forms need an IDataWriter to write and an IDataReader
// to read; any other serializer raises Shared::InvalidCastException.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ids/ID.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/extensions/SerializerCasts.h"

namespace Serializer::Extensions {

namespace IdDetail {

template <class TId>
void Transfer(IBinarySerializer& serializer, TId& v) {
  typename TId::RawType raw = v.mId;
  serializer.Add(raw);
  v.mId = raw;
}

template <class TId>
void Write(IBinarySerializer& serializer, TId v) {
  typename TId::RawType raw = v.mId;
  serializer.Add(raw);
}

template <class TId>
TId Read(IBinarySerializer& serializer) {
  typename TId::RawType raw = 0;
  serializer.Add(raw);
  return TId::DeserializeFrom(raw);
}

template <class TId>
void WriteNullable(IBinarySerializer& serializer, const std::optional<TId>& v) {
  bool present = v.has_value();
  serializer.Add(present);
  if (present) Write(serializer, *v);
}

template <class TId>
std::optional<TId> ReadNullable(IBinarySerializer& serializer) {
  bool present = false;
  serializer.Add(present);
  if (!present) return std::nullopt;
  return Read<TId>(serializer);
}

template <class TId>
void TransferNullable(IBinarySerializer& serializer, std::optional<TId>& v) {
  if (serializer.isReader()) {
    v = ReadNullable<TId>(serializer);
  } else {
    WriteNullable(serializer, v);
  }
}

// Arrays and lists have the same form: the prefix and each element.
template <class TId, class TIds>
void TransferAll(IBinarySerializer& serializer, TIds& ids) {
  AddArrayOf(serializer, ids, [&serializer](TId& v) {
    if (serializer.isReader()) {
      v = Read<TId>(serializer);
    } else {
      Write(serializer, v);
    }
  });
}

template <class TId, class TIds>
void TransferAllNullable(IBinarySerializer& serializer, TIds& ids) {
  AddArrayOf(serializer, ids, [&serializer](std::optional<TId>& v) { TransferNullable(serializer, v); });
}

}  // namespace IdDetail

class IdTypesExtensions {
 public:
  template <class T>
  static void AddId(IBinarySerializer& serializer, Shared::ID<T>& v) {
    IdDetail::Transfer(serializer, v);
  }
  // An array (absent allowed) or a list.
  template <class T>
  static void AddId(IBinarySerializer& serializer, std::optional<std::vector<Shared::ID<T>>>& ids) {
    IdDetail::TransferAll<Shared::ID<T>>(serializer, ids);
  }
  // A list, which is always there: a null prefix reads as the empty list.
  template <class T>
  static void AddId(IBinarySerializer& serializer, std::vector<Shared::ID<T>>& ids) {
    IdDetail::TransferAll<Shared::ID<T>>(serializer, ids);
  }
  template <class T>
  static void AddIdNullable(IBinarySerializer& serializer, std::optional<Shared::ID<T>>& v) {
    IdDetail::TransferNullable(serializer, v);
  }
  template <class T>
  static void AddIdNullable(IBinarySerializer& serializer,
                            std::optional<std::vector<std::optional<Shared::ID<T>>>>& ids) {
    IdDetail::TransferAllNullable<Shared::ID<T>>(serializer, ids);
  }
  template <class T>
  static void AddIdNullable(IBinarySerializer& serializer, std::vector<std::optional<Shared::ID<T>>>& ids) {
    IdDetail::TransferAllNullable<Shared::ID<T>>(serializer, ids);
  }

  template <class T>
  static void WriteIdNullable(IBinarySerializer& serializer, const std::optional<Shared::ID<T>>& v) {
    IdDetail::WriteNullable(serializer, v);
  }
  template <class T>
  static void ReadNullableId(IBinarySerializer& serializer, std::optional<Shared::ID<T>>& v) {
    v = IdDetail::ReadNullable<Shared::ID<T>>(serializer);
  }
  template <class T>
  static void WriteId(IBinarySerializer& serializer, Shared::ID<T> v) {
    IdDetail::Write(serializer, v);
  }
  template <class T>
  static Shared::ID<T> ReadId(IBinarySerializer& serializer) {
    return IdDetail::Read<Shared::ID<T>>(serializer);
  }

  // The raw value through the writer's AddInt32 or the reader's ReadInt32.
  template <class T>
  static void AddId(IDataWriter& writer, Shared::ID<T> v) {
    writer.AddInt32(v.mId);
  }
  template <class T>
  static Shared::ID<T> ReadId(IDataReader& reader) {
    return Shared::ID<T>::DeserializeFrom(reader.ReadInt32());
  }
};

// The narrower and wider ids: the same forms without the extra operations
// of the 32-bit id.
#define SERIALIZER_ID_EXTENSIONS(ClassName, IdType, WriteName, ReadName)                                      \
  class ClassName {                                                                                           \
   public:                                                                                                    \
    template <class T>                                                                                        \
    static void AddId(IBinarySerializer& serializer, Shared::IdType<T>& v) {                                  \
      IdDetail::Transfer(serializer, v);                                                                      \
    }                                                                                                         \
    template <class T>                                                                                        \
    static void AddId(IBinarySerializer& serializer, std::optional<std::vector<Shared::IdType<T>>>& ids) {    \
      IdDetail::TransferAll<Shared::IdType<T>>(serializer, ids);                                              \
    }                                                                                                         \
    template <class T>                                                                                        \
    static void AddId(IBinarySerializer& serializer, std::vector<Shared::IdType<T>>& ids) {                   \
      IdDetail::TransferAll<Shared::IdType<T>>(serializer, ids);                                              \
    }                                                                                                         \
    template <class T>                                                                                        \
    static void AddIdNullable(IBinarySerializer& serializer, std::optional<Shared::IdType<T>>& v) {           \
      IdDetail::TransferNullable(serializer, v);                                                              \
    }                                                                                                         \
    template <class T>                                                                                        \
    static void WriteName(IBinarySerializer& serializer, Shared::IdType<T> v) {                               \
      IdDetail::Write(serializer, v);                                                                         \
    }                                                                                                         \
    template <class T>                                                                                        \
    static Shared::IdType<T> ReadName(IBinarySerializer& serializer) {                                        \
      return IdDetail::Read<Shared::IdType<T>>(serializer);                                                   \
    }                                                                                                         \
  }

SERIALIZER_ID_EXTENSIONS(IdLongTypesExtensions, IDLong, WriteIdLong, ReadIdLong);
SERIALIZER_ID_EXTENSIONS(IdShortTypesExtensions, IDShort, WriteIdShort, ReadIdShort);
SERIALIZER_ID_EXTENSIONS(IdSByteTypesExtensions, IDSByte, WriteIdSByte, ReadIdSByte);

#undef SERIALIZER_ID_EXTENSIONS

}  // namespace Serializer::Extensions
