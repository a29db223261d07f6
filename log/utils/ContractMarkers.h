#pragma once

// Markers that document a method's or a type's contract. They carry no
// behaviour; the names state the promise. Use them as tags in declarations
// where that helps the reader, e.g. `using Contract = Shared::ThreadSafe;`.
namespace Shared {

// Contracts of methods.
struct UserMethodContract {};
// The method makes no engine calls.
struct NoEngine : UserMethodContract {};
// The author vouches that the method makes no engine calls, without proof.
struct SwearNoEngine : UserMethodContract {};
// An override takes over only part of the method.
struct PartiallyOverridable : UserMethodContract {};

// Contracts of types and members.
struct UserGenericContract {};
// Safe for concurrent use.
struct ThreadSafe : UserGenericContract {};
// May be used from threads other than the main one.
struct ThreadFriendly : UserGenericContract {};

}  // namespace Shared
