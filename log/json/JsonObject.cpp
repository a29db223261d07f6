/*
 * Builds the JSON trees of log messages and takes them apart again for reuse. Objects and arrays
 * hold their elements by value, keep copied texts in their own arena and own their children, which
 * Reset frees before it rewinds that arena; views read from a tree therefore end with its Reset or
 * Free. A formatted message goes through AddFormatted, which copies format and arguments and then
 * adds an element per usable placeholder, helped by a small per-thread cache of format readings.
 * External values write themselves, and TextFilter makes their output fit inside a JSON string.
 */
#include "log/json/JsonObject.h"

#include <cstring>
#include <exception>

#include "core/NumberText.h"
#include "log/json/JsonPool.h"
#include "log/json/JsonUtils.h"
#include "log/json/PlaceholderWalker.h"

namespace JsonFactory {

namespace {

// Without large requests the arena's blocks grow 512, 1024, 2048, 4096 bytes and then stay at
// 4096; a request that needs more gets a block of the size it needs.
constexpr size_t FIRST_BLOCK = 512;
constexpr size_t MAX_BLOCK = 4096;
// Gives empty texts a data pointer that is not null, since a view with null data means "no text"
// in an element.
constexpr char EMPTY_TEXT[] = "";

}  // namespace

// ---------------------------------------------------------------- JsonElement

bool JsonElement::TryGet(std::string_view& value) const {
  if (mType != ElementType::String) {
    value = {};
    return false;
  }
  // An element of the right kind but without text still succeeds, with a default view: the result
  // tells the kind, not whether a text is there.
  value = mRef.text ? std::string_view(mRef.text, mLength) : std::string_view();
  return true;
}

bool JsonElement::TryGet(std::string_view& format, Shared::LogArgs& args) const {
  if (mType != ElementType::StringFormat) {
    format = {};
    args = {};
    return false;
  }
  format = mRef.text ? std::string_view(mRef.text, mLength) : std::string_view();
  args = Shared::LogArgs(mArgs, mArgCount);
  return true;
}

bool JsonElement::TryGet(double& value) const {
  // The accessor gives 0 for other kinds, so the output is overwritten even on failure. Nothing is
  // converted: a Long element is not read as a double.
  value = DoubleValue();
  return mType == ElementType::Number;
}

bool JsonElement::TryGet(bool& value) const {
  value = BoolValue();
  return mType == ElementType::Bool;
}

bool JsonElement::TryGet(int64_t& value) const {
  value = LongValue();
  return mType == ElementType::Long;
}

bool JsonElement::TryGet(IExternalJson*& value) const {
  // The tree keeps ownership of the pointer handed out, which can be null even on success if the
  // element was built with null.
  value = SubJson();
  return mType == ElementType::Json;
}

bool JsonElement::TryGet(JsonObject*& value) const {
  value = ObjectValue();
  return mType == ElementType::Object;
}

bool JsonElement::TryGet(JsonArray*& value) const {
  value = ArrayValue();
  return mType == ElementType::Array;
}

void FreeElement(const JsonElement& element) {
  // Freeing a sub-object or sub-array resets it, which comes back here for its own children, so a
  // whole tree goes down recursively. The other kinds hold only values and views.
  switch (element.Type()) {
    case ElementType::Json:
      if (IExternalJson* json = element.SubJson()) json->Release();
      break;
    case ElementType::Object:
      if (JsonObject* object = element.ObjectValue()) object->Free();
      break;
    case ElementType::Array:
      if (JsonArray* array = element.ArrayValue()) array->Free();
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------------ JsonArena

void* JsonArena::AllocateSlow(size_t size, size_t align) {
  // Room for the worst padding as well, so a block of this size taken from its start is sure to
  // fit and the loop ends.
  const size_t need = size + align;
  while (true) {
    if (mBlock >= mBlocks.size()) {
      const size_t prev = mBlocks.empty() ? 0 : mBlocks.back().mSize;
      size_t blockSize = prev == 0 ? FIRST_BLOCK : (prev * 2 > MAX_BLOCK ? MAX_BLOCK : prev * 2);
      if (blockSize < need) blockSize = need;
      mBlocks.push_back(Block{std::unique_ptr<char[]>(new char[blockSize]), blockSize});
      mBlock = mBlocks.size() - 1;
      // Inserting or appending may move the Block entries but not the character arrays they own,
      // so pointers given out earlier stay valid.
      mUsed = 0;
    } else if (mUsed == 0 && mBlocks[mBlock].mSize < need) {
      // An unused block too small for this request: put a fitting one before it.
      mBlocks.insert(mBlocks.begin() + static_cast<std::ptrdiff_t>(mBlock),
                     Block{std::unique_ptr<char[]>(new char[need]), need});
    }
    const Block& block = mBlocks[mBlock];
    // Rounds up to the alignment, which must be a power of two: 13 used with align 8 gives (13 +
    // 7) & ~7 = 16.
    const size_t offset = (mUsed + align - 1) & ~(align - 1);
    if (offset + size <= block.mSize) {
      mUsed = offset + size;
      return block.mData.get() + offset;
    }
    // The rest of this block stays unused until Reset. With 500 of 512 bytes used, a request for
    // 100 moves on to the next block, made with 1024 bytes if there is none.
    ++mBlock;
    mUsed = 0;
  }
}

std::string_view JsonArena::CopyEmpty(std::string_view text) {
  return text.data() ? std::string_view(EMPTY_TEXT, 0) : std::string_view();
}

size_t JsonArena::Capacity() const {
  // Counts the blocks kept for reuse too, not just the bytes in use.
  size_t total = 0;
  for (const Block& b : mBlocks) total += b.mSize;
  return total;
}

// ----------------------------------------------------------------- JsonObject

namespace {

// Copies an element's texts and arguments into `arena`.
JsonElement CopyInto(JsonArena& arena, const JsonElement& element) {
  switch (element.Type()) {
    case ElementType::String:
      // An element without text becomes a null view here, and the arena's Copy keeps it null, so
      // the copy has no text either.
      return JsonElement(arena.Copy(element.StringValue().value_or(std::string_view())));
    case ElementType::StringFormat: {
      const std::string_view format = arena.Copy(element.StringValue().value_or(std::string_view()));
      const Shared::LogArgs args = element.Substrings();
      if (args.empty()) return JsonElement(format, Shared::LogArgs());
      // Raw storage filled by placement new below. The arena runs no destructors, so these copies
      // are never destroyed.
      auto* copy = static_cast<Shared::LogArg*>(arena.Allocate(sizeof(Shared::LogArg) * args.size(),
                                                                alignof(Shared::LogArg)));
      for (size_t i = 0; i < args.size(); ++i) {
        const Shared::LogArg& a = args[i];
        switch (a.GetKind()) {
          case Shared::LogArg::Kind::Text:
            new (copy + i) Shared::LogArg(arena.Copy(a.AsText()));
            break;
          case Shared::LogArg::Kind::Object: {
            ScopedStringWriter text;
            try {
              a.RenderObjectTo(text.Text());
            } catch (...) {
              // A failure while rendering one argument must not lose the message; this text,
              // whatever was rendered before, takes its place.
              text.Text().assign("<ERROR>");
            }
            new (copy + i) Shared::LogArg(arena.Copy(text.Text()));
            break;
          }
          default:
            new (copy + i) Shared::LogArg(a);
            break;
        }
      }
      return JsonElement(format, Shared::LogArgs(copy, args.size()));
    }
    default:
      // Sub-objects, sub-arrays and external values are passed on by pointer, not cloned: the tree
      // takes over the very value it was given.
      return element;
  }
}

}  // namespace

JsonObject::~JsonObject() { Reset(); }

IJsonObject* JsonObject::Construct() { return New(); }

JsonObject* JsonObject::New() { return Pool<JsonObject>::New(); }

int32_t JsonObject::Scan(std::string_view name) const {
  const size_t n = name.size();
  const char* p = name.data();
  for (size_t i = 0; i < mElements.size(); ++i) {
    const std::string_view other = mElements[i].Name;
    // Past this test the lengths are equal, so n == 0 is already a match; asking that first keeps
    // other[0] from being read in an empty view.
    if (other.size() != n) continue;
    // The fixed keys are looked up by the very literal they were stored with.
    if (n == 0 || other.data() == p || (other[0] == p[0] && std::memcmp(other.data(), p, n) == 0))
      return static_cast<int32_t>(i);
  }
  return -1;
}

bool JsonObject::AddCopied(std::string_view name, const JsonElement& element) {
  // Copies the name only. The element's texts must already be in this arena or outlive the tree,
  // and the caller has checked the name.
  AppendUnique(mArena.Copy(name.data() ? name : std::string_view(EMPTY_TEXT, 0)), element);
  return true;
}

bool JsonObject::Add(std::string_view name, const JsonElement& element) {
  // Checked before anything is copied, so a refusal uses no arena space. A refused sub-object or
  // external value is not attached and stays with the caller.
  if (!CheckName(name) || TryFind(name) >= 0) return false;
  return AddCopied(name, CopyInto(mArena, element));
}

bool JsonObject::AddElement(std::string_view name, std::string_view text) { return Add(name, JsonElement(text)); }

bool JsonObject::AddElement(std::string_view name, std::string_view format, Shared::LogArgs args) {
  return Add(name, JsonElement(format, args));
}

bool JsonObject::AddElement(std::string_view name, double value) { return Add(name, JsonElement(value)); }

bool JsonObject::AddElement(std::string_view name, bool value) { return Add(name, JsonElement(value)); }

bool JsonObject::AddElement(std::string_view name, int64_t value) { return Add(name, JsonElement(value)); }

bool JsonObject::AddElement(std::string_view name, IExternalJson* value) { return Add(name, JsonElement(value)); }

JsonObject* JsonObject::AddJsonObject(std::string_view name) {
  // Checked before a child is taken from the pool, as a refused child would have no owner. An
  // attached child is freed with this object and must not be freed separately.
  if (!CheckName(name) || TryFind(name) >= 0) return nullptr;
  JsonObject* child = New();
  AddCopied(name, JsonElement(child));
  return child;
}

JsonArray* JsonObject::AddJsonArray(std::string_view name) {
  if (!CheckName(name) || TryFind(name) >= 0) return nullptr;
  JsonArray* child = JsonArray::New();
  AddCopied(name, JsonElement(child));
  return child;
}

IJsonObject* JsonObject::AddObject(std::string_view name) { return AddJsonObject(name); }

IJsonArray* JsonObject::AddArray(std::string_view name) { return AddJsonArray(name); }

namespace {

// The text of an argument in `arena`: texts are already there (the arguments
// were copied), integers are written straight into it.
std::string_view ArgumentText(JsonArena& arena, const Shared::LogArg& arg) {
  switch (arg.GetKind()) {
    case Shared::LogArg::Kind::Text:
      return arg.AsText();
    case Shared::LogArg::Kind::Int:
    case Shared::LogArg::Kind::UInt: {
      const bool negative = arg.GetKind() == Shared::LogArg::Kind::Int && arg.AsInt() < 0;
      // Subtracting from zero in unsigned arithmetic gives the magnitude even of the smallest
      // int64_t, whose negation would overflow as a signed value.
      const uint64_t u = arg.GetKind() == Shared::LogArg::Kind::UInt
                             ? arg.AsUInt()
                             : (negative ? 0ull - static_cast<uint64_t>(arg.AsInt()) : static_cast<uint64_t>(arg.AsInt()));
      // The exact length is reserved and the digits are placed to end at p + n. For -42, u is 42
      // and n is 3: '-' goes to p[0] and "42" fills the rest.
      const size_t n = Shared::Numeric::DigitCount(u) + (negative ? 1 : 0);
      char* p = static_cast<char*>(arena.Allocate(n, 1));
      if (negative) p[0] = '-';
      Shared::Numeric::WriteDigits(p + n, u);
      return std::string_view(p, n);
    }
    default: {
      ScopedStringWriter text;
      arg.AppendTo(text.Text());
      return arena.Copy(text.Text());
    }
  }
}

// The placeholders of the formats a thread logs with, read once. Formats are
// mostly literals, so an entry is found by the text's address and confirmed
// by its content (a buffer reused for another text is read afresh).
struct PlaceholderSpan {
  // An offset rather than a pointer, so that one reading serves each new copy of the same format.
  uint32_t mKeyOffset;
  uint32_t mKeyLength;
  uint64_t mNameBit;
  uint32_t mIndex;
  bool mStructured;
  bool mValidName;  // holds no double quote
};

struct ParsedFormat {
  static constexpr size_t MaxText = 120;
  static constexpr size_t MaxSpans = 8;

  // Compared as an address and never read through, because the text it pointed to may be gone;
  // mText holds the content for the comparison.
  const char* mData;
  uint32_t mSize;
  // Part of the match, since the walk is given the argument count and may end differently with
  // another one.
  uint32_t mArgCount;
  uint32_t mCount;  // placeholders read
  bool mComplete;   // false: the format has a fault after mCount placeholders
  PlaceholderSpan mSpans[MaxSpans];
  char mText[MaxText];
};

constexpr size_t PARSED_FORMATS = 8;
// One set per thread, so no locking is needed. A zeroed entry has null mData and cannot match,
// because null formats are turned away before the lookup.
constinit thread_local ParsedFormat tParsedFormats[PARSED_FORMATS]{};

// The thread's reading of `format` with `argCount` arguments; null when it
// does not fit an entry (a long text, many placeholders).
const ParsedFormat* ParsedPlaceholders(std::string_view format, size_t argCount, uint64_t (*nameBit)(std::string_view)) {
  if (format.data() == nullptr || format.size() > ParsedFormat::MaxText || argCount > UINT32_MAX) return nullptr;
  const auto address = reinterpret_cast<uintptr_t>(format.data());
  // Address 4096 with size 20 gives (512 ^ 8 ^ 20) % 8 = 540 % 8 = 4. Formats that share a slot
  // simply replace each other.
  ParsedFormat& entry = tParsedFormats[((address >> 3) ^ (address >> 9) ^ format.size()) % PARSED_FORMATS];
  if (entry.mData == format.data() && entry.mSize == format.size() && entry.mArgCount == argCount &&
      std::memcmp(entry.mText, format.data(), format.size()) == 0) {
    return &entry;
  }
  // Read into a local first, so a format with too many placeholders leaves the cached entry as it
  // was.
  ParsedFormat parsed;
  parsed.mCount = 0;
  bool overflow = false;
  parsed.mComplete = Detail::WalkPlaceholders(format, argCount, [&](std::string_view key, size_t index, bool structured) {
    if (parsed.mCount == ParsedFormat::MaxSpans) {
      // Eight placeholders fit; a ninth stops the walk. The flag tells this stop from a fault in
      // the format, as the walk's result alone would not.
      overflow = true;
      return false;
    }
    parsed.mSpans[parsed.mCount++] = PlaceholderSpan{static_cast<uint32_t>(key.data() - format.data()),
                                                     static_cast<uint32_t>(key.size()), nameBit(key),
                                                     static_cast<uint32_t>(index), structured, JsonObject::CheckName(key)};
    return true;
  });
  if (overflow) return nullptr;
  entry.mData = format.data();
  entry.mSize = static_cast<uint32_t>(format.size());
  entry.mArgCount = static_cast<uint32_t>(argCount);
  entry.mCount = parsed.mCount;
  entry.mComplete = parsed.mComplete;
  // Only the spans that were read are copied; the rest of the local array is uninitialised.
  std::memcpy(entry.mSpans, parsed.mSpans, sizeof(PlaceholderSpan) * parsed.mCount);
  if (!format.empty()) std::memcpy(entry.mText, format.data(), format.size());
  return &entry;
}

}  // namespace

bool JsonObject::AddFormatted(std::string_view name, uint64_t nameBit, std::string_view format, Shared::LogArgs args,
                              bool checkName) {
  // Without the check the name is stored as given, not copied, so it must outlive the tree and be
  // absent, and nameBit must be its bit. With the check nameBit is ignored and AddCopied works it
  // out.
  if (checkName && (!CheckName(name) || TryFind(name) >= 0)) return false;
  const JsonElement copied = CopyInto(mArena, JsonElement(format, args));
  if (checkName)
    AddCopied(name, copied);
  else
    AppendUnique(name, nameBit, copied);
  // Keys are views into the copied format, texts into the copied arguments.
  const std::string_view ownFormat = copied.TextView();
  const Shared::LogArgs ownArgs = copied.Substrings();
  const auto onPlaceholder = [&](std::string_view key, uint64_t keyBit, bool validName, size_t index,
                                 bool structured) {
    // A key that is already present, such as one repeated in the format, is skipped for a text
    // placeholder but ends the work with false for a structured one. What was added before that
    // stays in the object.
    const bool free = validName && TryFind(key, keyBit) < 0;
    const Shared::LogArg& arg = ownArgs[index];
    if (structured) {
      if (!free) return false;
      // A Json argument is attached as an external value, which Reset will release. Other kinds
      // give a literal text, which needs no copy.
      if (arg.GetKind() == Shared::LogArg::Kind::Json)
        AppendUnique(key, keyBit, JsonElement(arg.AsJson()));
      else
        AppendUnique(key, keyBit, JsonElement(std::string_view("Null JSON")));
      return true;
    }
    if (free) {
      const std::string_view text =
          arg.GetKind() == Shared::LogArg::Kind::Text ? arg.AsText() : ArgumentText(mArena, arg);
      AppendUnique(key, keyBit, JsonElement(text));
    }
    return true;
  };
  // The copy has the format's text: a reading of the format holds for it.
  if (const ParsedFormat* parsed = ParsedPlaceholders(format, ownArgs.size(), &NameBit)) {
    for (uint32_t i = 0; i < parsed->mCount; ++i) {
      // The cache was asked with the caller's format, whose address stays the same from call to
      // call if it is a literal; the keys are cut from the object's own copy, so they live as long
      // as the tree.
      const PlaceholderSpan& span = parsed->mSpans[i];
      if (!onPlaceholder(ownFormat.substr(span.mKeyOffset, span.mKeyLength), span.mNameBit, span.mValidName,
                         span.mIndex, span.mStructured)) {
        return false;
      }
    }
    // False for a faulty format, although the message and the placeholders before the fault have
    // been added.
    return parsed->mComplete;
  }
  // Formats the cache cannot hold are walked directly, through the same callback and with the same
  // results.
  return Detail::WalkPlaceholders(ownFormat, ownArgs.size(), [&](std::string_view key, size_t index, bool structured) {
    return onPlaceholder(key, NameBit(key), CheckName(key), index, structured);
  });
}

JsonElement JsonObject::Get(std::string_view name) const {
  const int32_t i = TryFind(name);
  return i < 0 ? JsonElement() : mElements[static_cast<size_t>(i)].Element;
}

void JsonObject::Reset() {
  // Children first, then forget them: a child's Release may not come back here.
  for (const JsonPair& pair : mElements) {
    // Relies on the order of ElementType: Json, Object and Array come last. A new kind that owns
    // nothing must be placed before Json, and one that owns something after it.
    if (pair.Element.Type() >= ElementType::Json) FreeElement(pair.Element);  // the kinds that hold something
  }
  mElements.clear();
  mNameBits = 0;
  // Rewound last, because external values made with Emplace live in the arena and are released by
  // the loop above. The blocks are kept for the next use.
  mArena.Reset();
}

void JsonObject::Free() {
  // Emptied before it goes to the pool, so the next New gets an object without elements. The
  // caller must not use the pointer after this.
  Reset();
  Pool<JsonObject>::Free(this);
}

// ------------------------------------------------------------------ JsonArray

JsonArray::~JsonArray() { Reset(); }

JsonArray* JsonArray::New() { return Pool<JsonArray>::New(); }

bool JsonArray::AddElement(std::string_view text) {
  // Unlike an object, an array has no names to check, so its adders refuse nothing and return
  // true.
  mElements.push_back(JsonElement(mArena.Copy(text)));
  return true;
}

bool JsonArray::AddElement(double value) {
  mElements.push_back(JsonElement(value));
  return true;
}

bool JsonArray::AddElement(bool value) {
  mElements.push_back(JsonElement(value));
  return true;
}

bool JsonArray::AddElement(int64_t value) {
  mElements.push_back(JsonElement(value));
  return true;
}

JsonObject* JsonArray::AddJsonObject() {
  JsonObject* child = JsonObject::New();
  // The array owns the child from here on, and its Reset frees it; callers only fill it.
  mElements.push_back(JsonElement(child));
  return child;
}

JsonArray* JsonArray::AddJsonArray() {
  JsonArray* child = New();
  mElements.push_back(JsonElement(child));
  return child;
}

void JsonArray::Reset() {
  // Children go back before the array forgets them, by the same ordering rule as in
  // JsonObject::Reset.
  for (const JsonElement& element : mElements) {
    if (element.Type() >= ElementType::Json) FreeElement(element);
  }
  mElements.clear();
  mArena.Reset();
}

void JsonArray::Free() {
  Reset();
  Pool<JsonArray>::Free(this);
}

// ------------------------------------------------------- external JSON values

void SimpleExternalJson::WriteToAsText(TextWriter& output) {
  // The filter stands between WriteTo and the output. It is cleared and returned to the pool on
  // both paths, so an exception neither loses it nor leaves it pointing at this output.
  TextFilter* filter = Pool<TextFilter>::New();
  filter->Init(&output);
  try {
    WriteTo(*filter);
  } catch (...) {
    filter->Clear();
    Pool<TextFilter>::Free(filter);
    throw;
  }
  filter->Clear();
  Pool<TextFilter>::Free(filter);
}

bool JsonObjectAsExternalJson::Reinit() {
  if (mObject) return false;
  mObject = JsonObject::New();
  return true;
}

void JsonObjectAsExternalJson::Release() {
  if (!mObject) return;
  JsonObject* object = mObject;
  // Cleared before the object is freed, so a second call, such as the destructor's after a tree
  // has released the value, does nothing.
  mObject = nullptr;
  object->Free();
}

void JsonObjectAsExternalJson::WriteTo(TextWriter& output) {
  // After Release and before the next Reinit there is no object, and null keeps the output valid
  // JSON.
  if (!mObject) {
    output.Write("null");
    return;
  }
  JsonUtils::Serialize(*mObject, output);
}

// ----------------------------------------------------------------- TextFilter

namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

// Takes an unsigned byte on purpose: as signed chars, the bytes of multi-byte UTF-8 characters
// would be negative and count as control characters. They pass unchanged.
inline bool FilterKeeps(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

void TextFilter::Write(char c) {
  if (!mWriter) return;
  const unsigned char u = static_cast<unsigned char>(c);
  if (FilterKeeps(u)) {
    mWriter->Write(c);
    return;
  }
  switch (c) {
    // Quotes and backslashes are replaced, not escaped, so the original characters cannot be
    // recovered from the output.
    case '"':
      mWriter->Write('\'');
      return;
    case '\\':
      mWriter->Write('/');
      return;
    case '\t':
      mWriter->Write(std::string_view("\\t"));
      return;
    case '\n':
      mWriter->Write(std::string_view("\\n"));
      return;
    case '\r':
      mWriter->Write(std::string_view("\\r"));
      return;
    default: {
      const char esc[6] = {'\\', 'u', '0', '0', HEX_DIGITS[u >> 4], HEX_DIGITS[u & 15]};
      mWriter->Write(std::string_view(esc, 6));
      return;
    }
  }
}

void TextFilter::Write(std::string_view text) {
  if (!mWriter) return;
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Kept characters gather into a run that is written in one call. For ab"c the writes are ab,
    // then ' for the quote, then c after the loop.
    if (FilterKeeps(static_cast<unsigned char>(text[i]))) continue;
    if (i > run) mWriter->Write(text.substr(run, i - run));
    Write(text[i]);
    run = i + 1;
  }
  if (run < text.size()) mWriter->Write(text.substr(run));
}

}  // namespace JsonFactory
