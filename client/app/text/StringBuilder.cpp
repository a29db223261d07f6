/*
 * Builds UTF-16 text in one growable buffer and hands it to labels as a pointer and a length.
 * Appending writes at the current length once there is room; replacing an argument finds a
 * placeholder such as "{0}" and swaps text in through Splice. Extension helpers add time spans,
 * shortened integers, parameter values and hex on top of these. Helpers that need a second builder
 * borrow it from a shared pool for the length of a scope. Lookups by parameter id depend on an
 * item descriptions pointer that has to be installed first.
 */
#include "client/app/text/StringBuilder.h"

#include <algorithm>
#include <cstring>

#include "client/app/localization/LocalizationController.h"
#include "core/text/Utf16.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/models/BuildingModels.h"

namespace Arv {

using Client::Localization::LocalizationController;
using Shared::SystemTimeSpan;

// Half a unit of the last printed decimal, indexed by precision: 0.5 for no decimals, 0.005 for
// two. Append(float) adds it before cutting digits off, which turns the cut into rounding.
const float StringBuilder::FLOAT_POWER[10] = {0.5f, 0.05f, 0.005f, 0.0005f, 0.00005f, 0.000005f, 0.0000005f, 0.00000005f, 0.000000005f, 0.0000000005f};

StringBuilder::StringBuilder() : buffer(START_LENGTH) { mScratch.reserve(64); }

// The builder belongs to the shared pool, so whoever takes it has to give it back through
// StringBuildersPool::Release.
StringBuilder* StringBuilder::Retain() { return StringBuildersPool::Retain(); }

// Sets the length to n and grows the storage if needed. Growth can move the storage, so take
// pointers into the buffer after this call. A smaller n only lowers the length, and units
// uncovered by a larger one hold leftovers until the caller writes them.
void StringBuilder::Resize(int32_t n) {
  if (n > Capacity()) {
    // An empty buffer restarts from START_LENGTH, because doubling zero would never reach n.
    size_t capacity = buffer.size() == 0 ? START_LENGTH : buffer.size();
    while (capacity < static_cast<size_t>(n)) capacity *= 2;
    buffer.resize(capacity);
  }
  length = n;
}

StringBuilder& StringBuilder::Append(std::u16string_view value) {
  if (value.empty()) return *this;
  // The old length is the write position; Resize moves length past it.
  const int32_t at = length;
  Resize(length + static_cast<int32_t>(value.size()));
  std::memcpy(buffer.data() + at, value.data(), value.size() * sizeof(char16_t));
  return *this;
}

namespace {
// Writes the UTF-16 units of UTF-8 text to `out` (room for one unit per byte
// is enough); bad sequences as U+FFFD. The number written.
size_t DecodeUtf8Into(char16_t* out, std::string_view utf8) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out[n++] = static_cast<char16_t>(b);
      ++pos;
      continue;
    }
    // DecodeNext advances pos past the sequence, which is what moves the loop on for text that is
    // not ASCII.
    const char32_t cp = Shared::Utf16::DecodeNext(utf8, pos);
    // Code points above the basic plane become a surrogate pair. For U+1F600 the offset is 0xF600,
    // giving 0xD83D and 0xDE00. Four bytes yield two units here, so one unit per byte remains
    // enough room.
    if (cp >= 0x10000) {
      out[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(cp);
    }
  }
  return n;
}
}  // namespace

StringBuilder& StringBuilder::Append(std::string_view value) {
  if (value.empty()) return *this;
  // Decoded straight into the buffer, never through a string of its own.
  // When the buffer has room for one unit per byte it is written in one
  // pass; otherwise the units are counted first, so the buffer grows only
  // to what the text needs.
  const int32_t at = length;
  // The length is set from the number of units written, not from the bytes: a three-byte character
  // raises it by 1.
  if (static_cast<size_t>(Capacity() - length) >= value.size()) {
    length = at + static_cast<int32_t>(DecodeUtf8Into(buffer.data() + at, value));
    return *this;
  }
  // Length has to count the same units that DecodeUtf8Into writes, bad sequences included, because
  // the final length is fixed here and the decoder's own count is dropped.
  Resize(length + static_cast<int32_t>(Shared::Utf16::Length(value)));
  DecodeUtf8Into(buffer.data() + at, value);
  return *this;
}

// Clamps the range instead of failing: u"hello" from 3 with length 10 appends "lo". A negative
// start counts as 0 without shortening the length, and a start past the end appends nothing.
StringBuilder& StringBuilder::Append(std::u16string_view value, int32_t startIndex, int32_t valueLength) {
  if (value.empty()) return *this;
  if (startIndex < 0) startIndex = 0;
  if (static_cast<size_t>(startIndex) >= value.size()) return *this;
  const int32_t available = static_cast<int32_t>(value.size()) - startIndex;
  valueLength = std::min(valueLength, available);
  if (valueLength <= 0) return *this;
  return Append(value.substr(static_cast<size_t>(startIndex), static_cast<size_t>(valueLength)));
}

StringBuilder& StringBuilder::Append(const StringBuilder& other) {
  // Appending a builder to itself needs its own path, since Resize may move the storage that a
  // view of the other builder would point to. The first half is copied only after the growth, from
  // the new address.
  if (&other == this) {
    const int32_t n = length;
    Resize(length * 2);
    std::memmove(buffer.data() + n, buffer.data(), static_cast<size_t>(n) * sizeof(char16_t));
    return *this;
  }
  return Append(std::u16string_view(other.buffer.data(), static_cast<size_t>(other.length)));
}

StringBuilder& StringBuilder::Append(char16_t c) {
  Resize(length + 1);
  buffer[static_cast<size_t>(length - 1)] = c;
  return *this;
}

template <class T>
StringBuilder& StringBuilder::AppendSigned(T value) {
  using U = std::make_unsigned_t<T>;
  // For the smallest int32_t the subtraction gives 2147483648, which has no signed counterpart of
  // that width.
  if (value < 0) {
    Append(u'-');
    // The magnitude in unsigned arithmetic, so the smallest value works too.
    return AppendUnsigned(static_cast<U>(U(0) - static_cast<U>(value)));
  }
  return AppendUnsigned(static_cast<U>(value));
}

template <class T>
StringBuilder& StringBuilder::AppendUnsigned(T value) {
  // The largest 64-bit value has 20 digits, so 24 places suffice.
  char16_t digits[24];
  int32_t n = 0;
  // Digits come out lowest first and are written back reversed below. The loop runs at least once,
  // so 0 is written as "0".
  do {
    digits[n++] = static_cast<char16_t>(u'0' + static_cast<int32_t>(value % 10));
    value = static_cast<T>(value / 10);
  } while (value != 0);
  const int32_t at = length;
  Resize(length + n);
  for (int32_t i = 0; i < n; ++i) buffer[static_cast<size_t>(at + i)] = digits[n - 1 - i];
  return *this;
}

// The widths the inline Append overloads use: emitted here, since callers in
// other libraries see only the declarations (an optimised build inlines the
// uses of this file and would otherwise emit none).
template StringBuilder& StringBuilder::AppendSigned<int32_t>(int32_t);
template StringBuilder& StringBuilder::AppendSigned<int64_t>(int64_t);
template StringBuilder& StringBuilder::AppendUnsigned<uint32_t>(uint32_t);
template StringBuilder& StringBuilder::AppendUnsigned<uint64_t>(uint64_t);

// Writes the sign, the integer part and exactly the asked number of decimals. With precision 2,
// 1.237 becomes 1.242 after rounding, the whole part is 1, the fraction gives 24, and the text is
// "1.24".
StringBuilder& StringBuilder::Append(float value, int32_t precision) {
  if (value < 0) {
    Append(u'-');
    value = -value;
  }
  if (precision < 0) precision = 0;
  // Rounding comes before the split, so a carry reaches the integer part: 1.999 with precision 2
  // becomes 2.004 and prints "2.00".
  value += FLOAT_POWER[std::min(9, precision)];
  // The integer part as a 32-bit unsigned value; beyond it the text saturates.
  const uint32_t whole = value >= 4294967296.0f ? UINT32_MAX : (value != value ? 0u : static_cast<uint32_t>(value));
  AppendUnsigned(whole);
  if (precision > 0) {
    Append(u'.');
    float scale = 1.0f;
    uint32_t limit = 1;
    for (int32_t i = 0; i < precision && i < 9; ++i) {
      scale *= 10.0f;
      limit *= 10;
    }
    float fraction = (value - static_cast<float>(whole)) * scale;
    uint32_t digits = fraction <= 0 ? 0u : static_cast<uint32_t>(fraction);
    // Float multiplication can land on the limit itself, such as 100 for two decimals. The cap
    // keeps 99 instead of letting the digits wrap to "00".
    if (digits >= limit) digits = limit - 1;
    char16_t text[16];
    for (int32_t i = precision - 1; i >= 0; --i) {
      text[i < 16 ? i : 15] = static_cast<char16_t>(u'0' + static_cast<int32_t>(digits % 10));
      digits /= 10;
    }
    for (int32_t i = 0; i < precision; ++i) Append(i < 16 ? text[i] : u'0');
  }
  return *this;
}

// Copies the text unit by unit and puts the other builder in place of each "{0}". Other
// placeholders, such as "{1}", are copied as they stand, so a later ReplaceArgument can still fill
// them.
StringBuilder& StringBuilder::AppendFormat(std::u16string_view text, const StringBuilder& another) {
  size_t i = 0;
  while (i < text.size()) {
    if (i + 2 < text.size() && text[i] == u'{' && text[i + 1] == u'0' && text[i + 2] == u'}') {
      Append(another);
      i += 3;
    } else {
      Append(text[i]);
      ++i;
    }
  }
  return *this;
}

StringBuilder& StringBuilder::AppendFormat(std::string_view text, const StringBuilder& another) {
  // "{0}" is ASCII, so it never lies inside a multi-byte sequence.
  size_t from = 0;
  // Each round appends the piece before the placeholder and then the other builder. The text after
  // the last one, or all of it when there is none, is appended by the return.
  for (size_t at = text.find("{0}"); at != std::string_view::npos; at = text.find("{0}", from)) {
    Append(text.substr(from, at - from));
    Append(another);
    from = at + 3;
  }
  return Append(text.substr(from));
}

// Finds the first "{digit}" and returns its position, or -1. Only indices 0 to 9 are possible
// because exactly one digit is compared.
int32_t StringBuilder::FindPlaceholder(int32_t index) const {
  if (index < 0 || index > 9) return -1;
  const char16_t digit = static_cast<char16_t>(u'0' + index);
  for (int32_t i = 0; i + 2 < length; ++i) {
    if (buffer[static_cast<size_t>(i)] == u'{' && buffer[static_cast<size_t>(i + 1)] == digit &&
        buffer[static_cast<size_t>(i + 2)] == u'}') {
      return i;
    }
  }
  return -1;
}

// Replaces width units at the given position with count units. For "a{0}b" and "1234" the length
// goes from 5 to 6 and "b" moves from position 4 to 5. The replacement must not lie in this
// buffer, since both the growth and the tail move could disturb it before it is copied.
void StringBuilder::Splice(int32_t at, int32_t width, const char16_t* replacement, int32_t count) {
  const int32_t oldLength = length;
  const int32_t tail = oldLength - (at + width);
  // Room has to exist before the tail moves right. When the text shrinks, the length is lowered
  // only at the end, after the tail has moved left.
  if (count > width) Resize(oldLength + count - width);
  std::memmove(buffer.data() + at + count, buffer.data() + at + width, static_cast<size_t>(tail) * sizeof(char16_t));
  if (count > 0) std::memcpy(buffer.data() + at, replacement, static_cast<size_t>(count) * sizeof(char16_t));
  length = oldLength + count - width;
}

// Fills only the first matching placeholder; a second "{0}" needs a second call. Without a match
// the builder stays unchanged. Text put in here is searched by later calls too, so a "{1}" inside
// it would be taken for a placeholder.
StringBuilder& StringBuilder::ReplaceArgument(std::u16string_view text, int32_t index) {
  const int32_t at = FindPlaceholder(index);
  if (at < 0) return *this;
  // The text may be this builder's own characters: copy it first.
  mScratch.assign(text.begin(), text.end());
  Splice(at, 3, mScratch.data(), static_cast<int32_t>(mScratch.size()));
  return *this;
}

StringBuilder& StringBuilder::ReplaceArgument(std::string_view text, int32_t index) {
  const int32_t at = FindPlaceholder(index);
  if (at < 0) return *this;
  // Into the scratch buffer, which keeps its largest size.
  mScratch.clear();
  Shared::Utf16::ForEachUnit(text, [this](char16_t unit) { mScratch.push_back(unit); });
  Splice(at, 3, mScratch.data(), static_cast<int32_t>(mScratch.size()));
  return *this;
}

StringBuilder& StringBuilder::ReplaceArgument(int32_t value, int32_t index) {
  const int32_t at = FindPlaceholder(index);
  if (at < 0) return *this;
  // The longest value, -2147483648, takes 11 units. Formatting on the stack keeps the scratch
  // buffer out of it.
  char16_t text[12];
  int32_t n = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char16_t digits[12];
  int32_t d = 0;
  do {
    digits[d++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text[n++] = u'-';
  while (d > 0) text[n++] = digits[--d];
  Splice(at, 3, text, n);
  return *this;
}

StringBuilder& StringBuilder::ReplaceArgument(const StringBuilder& text, int32_t index) {
  // The view may point at this same builder; that works because the overload called copies it to
  // the scratch buffer before splicing.
  return ReplaceArgument(std::u16string_view(text.buffer.data(), static_cast<size_t>(text.length)), index);
}

// Accepts "{0}" and also "{0:2}", where the digit is the number of decimals. With 1.5 the first
// gives "2" and the second "1.50". Only the first match is filled.
StringBuilder& StringBuilder::ReplaceArgument(float value, int32_t index) {
  if (index < 0 || index > 9) return *this;
  const char16_t digit = static_cast<char16_t>(u'0' + index);
  for (int32_t i = 0; i + 2 < length; ++i) {
    if (buffer[static_cast<size_t>(i)] != u'{' || buffer[static_cast<size_t>(i + 1)] != digit) continue;
    int32_t width = 0;
    int32_t precision = 0;
    if (buffer[static_cast<size_t>(i + 2)] == u'}') {
      width = 3;
    } else if (buffer[static_cast<size_t>(i + 2)] == u':' && i + 4 < length && buffer[static_cast<size_t>(i + 4)] == u'}') {
      width = 5;
      precision = static_cast<int32_t>(buffer[static_cast<size_t>(i + 3)]) - static_cast<int32_t>(u'0');
    } else {
      // The same index in another form, such as a longer format, is passed over and the search
      // goes on.
      continue;
    }
    // Written at the end, then moved into place.
    const int32_t end = length;
    Append(value, precision);
    const int32_t count = length - end;
    // The number is moved to the stack because Splice shifts the tail over the place where it was
    // written. Resetting the length first drops the temporary copy, so that it is not taken for
    // part of the tail.
    char16_t text[48];
    const int32_t kept = std::min(count, 48);
    std::memcpy(text, buffer.data() + end, static_cast<size_t>(kept) * sizeof(char16_t));
    length = end;
    Splice(i, width, text, kept);
    return *this;
  }
  return *this;
}

std::string StringBuilder::ToString() const {
  return Shared::Utf16::ToUtf8(std::u16string_view(buffer.data(), static_cast<size_t>(length)));
}

// --- Pool ----------------------------------------------------------------------------------

Client::Collections::NanoPool<StringBuilder>& StringBuildersPool::Pool() {
  // Created on first use and never deleted, so builders can still be released while other static
  // objects are being destroyed.
  static Client::Collections::NanoPool<StringBuilder>* pool = new Client::Collections::NanoPool<StringBuilder>();
  return *pool;
}

StringBuilder* StringBuildersPool::Retain() { return Pool().Retain(); }
void StringBuildersPool::Release(StringBuilder* builder) { Pool().Release(builder); }

namespace {
// Releases a pooled builder however the helper ends.
struct PooledBuilder {
  StringBuilder* B = StringBuildersPool::Retain();
  ~PooledBuilder() { StringBuildersPool::Release(B); }
};
}  // namespace

// --- Extensions ----------------------------------------------------------------------------

SystemTimeSpan StringBuilderExtensions::RoundUpMinutes(SystemTimeSpan span) {
  // 1:05:20 gets 40 seconds more and becomes 1:06:00. A span whose seconds part is 0 is returned
  // as it is.
  if (span.Seconds() > 0) return span + SystemTimeSpan(0, 0, 60 - span.Seconds());
  return span;
}

// Writes the nonzero parts from days downwards, each with its localized suffix. Days and hours are
// written whenever present; minutes and seconds only while fewer than TIMER_ELEMENTS_COUNT parts
// are out.
StringBuilder& StringBuilderExtensions::Append(StringBuilder& builder, SystemTimeSpan span, bool isDynamic) {
  // Below one minute only seconds are shown, and a negative span shows 0. This comes before the
  // rounding, so a dynamic timer still counts its last minute in seconds.
  if (span.Ticks() < SystemTimeSpan::TicksPerMinute) {
    const int64_t seconds = std::max<int64_t>(0, span.Ticks() / SystemTimeSpan::TicksPerSecond);
    builder.Append(seconds).Append(LocalizationController::SecondsSuffix());
    return builder;
  }
  // Rounding up clears the seconds, so a dynamic text changes once a minute. It can carry: 59
  // minutes 30 seconds becomes one hour.
  if (isDynamic) span = RoundUpMinutes(span);
  int32_t written = 0;
  if (span.Days() >= 1) {
    builder.Append(span.Days()).Append(LocalizationController::DaysSuffix()).Append(u' ');
    ++written;
  }
  if (span.Hours() >= 1) {
    builder.Append(span.Hours()).Append(LocalizationController::HoursSuffix()).Append(u' ');
    ++written;
  }
  if (written < TIMER_ELEMENTS_COUNT && span.Minutes() > 0) {
    builder.Append(span.Minutes()).Append(LocalizationController::MinutesSuffix()).Append(u' ');
    ++written;
  }
  if (written < TIMER_ELEMENTS_COUNT && span.Seconds() > 0) {
    builder.Append(span.Seconds()).Append(LocalizationController::SecondsSuffix());
  }
  // Days, hours and minutes each leave a space behind for the next part. When none follows, that
  // space is cut off here.
  if (builder.Length() > 0) {
    const char16_t last = builder[builder.Length() - 1];
    if (last == u' ' || last == u'\t' || last == u'\n') builder.Resize(builder.Length() - 1);
  }
  return builder;
}

// Compares two spans part by part from the largest down, without building text, and stops as soon
// as two nonzero parts agree.
bool StringBuilderExtensions::IsEqualText(SystemTimeSpan a, SystemTimeSpan b, bool isDynamic) {
  const int64_t sa = a.Ticks() / SystemTimeSpan::TicksPerSecond;
  const int64_t sb = b.Ticks() / SystemTimeSpan::TicksPerSecond;
  // Works in whole seconds, so differences below a second do not count. When the first span is
  // under a minute, only the same second is equal.
  if (sa < 60 || sa == sb) return sa == sb;
  if (isDynamic) {
    a = RoundUpMinutes(a);
    b = RoundUpMinutes(b);
  }
  if (a.Days() != b.Days() || a.Hours() != b.Hours()) return false;
  // Two parts are already shown, so the rest does not matter: 1 day 2 hours 10 minutes equals 1
  // day 2 hours 50 minutes.
  if (a.Days() > 0 && a.Hours() > 0) return true;
  if (a.Minutes() != b.Minutes()) return false;
  // The same holds with minutes as the second part: 1 hour 5 minutes 10 seconds equals 1 hour 5
  // minutes 50 seconds.
  if (a.Minutes() > 0 && (a.Days() > 0 || a.Hours() > 0)) return true;
  return a.Seconds() == b.Seconds();
}

StringBuilder& StringBuilderExtensions::ReplaceArgument(StringBuilder& builder, SystemTimeSpan span, bool isDynamic, int32_t index) {
  // The span is formatted in a borrowed builder because Append can only write at the end, while
  // the placeholder may be anywhere.
  PooledBuilder temp;
  Append(*temp.B, span, isDynamic);
  return builder.ReplaceArgument(*temp.B, index);
}

namespace {
// Writes one decimal by cutting, not rounding: 1500 with unit 1000 gives 1, then 1500 / 100 % 10 =
// 5, hence "1.5K". Callers pass only values that are exact at one decimal.
void AppendOneDecimal(StringBuilder& b, int32_t value, int32_t unit, char16_t suffix) {
  b.Append(value / unit).Append(u'.').Append((value / (unit / 10)) % 10).Append(suffix);
}
}  // namespace

// Tries exact short forms first, from billions down, and cuts only when none fits. 2000000000
// gives "2B", 2500000 gives "2.5M", 1234 stays "1234", 123456 gives "123K" and 12345678 gives
// "12M". The order of the tests matters, since a multiple of a million is also a multiple of a
// thousand.
StringBuilder& StringBuilderExtensions::AppendIntApproximately(StringBuilder& b, int32_t v) {
  // Zero is divisible by every unit, so without this line it would come out as "0B".
  if (v == 0) return b.Append(u'0');
  if (v % 1000000000 == 0) return b.Append(v / 1000000000).Append(u'B');
  if (v > 1000000000 && v % 100000000 == 0) {
    AppendOneDecimal(b, v, 1000000000, u'B');
    return b;
  }
  if (v % 1000000 == 0) return b.Append(v / 1000000).Append(u'M');
  if (v >= 1000001 && v <= 999999999 && v % 100000 == 0) {
    AppendOneDecimal(b, v, 1000000, u'M');
    return b;
  }
  if (v < 10000000) {
    if (v % 1000 == 0) return b.Append(v / 1000).Append(u'K');
    if (v >= 1001 && v <= 999999 && v % 100 == 0) {
      AppendOneDecimal(b, v, 1000, u'K');
      return b;
    }
    // Up to five digits are written in full when no exact short form exists; above that the
    // thousands are cut off.
    if (v <= 99999) return b.Append(v);
    return b.Append(v / 1000).Append(u'K');
  }
  return b.Append(v / 1000000).Append(u'M');
}

StringBuilder& StringBuilderExtensions::ReplaceArgumentByIntApproximately(StringBuilder& builder, int32_t value, int32_t index) {
  PooledBuilder temp;
  AppendIntApproximately(*temp.B, value);
  return builder.ReplaceArgument(*temp.B, index);
}

StringBuilder& StringBuilderExtensions::AppendRpgParameterValue(StringBuilder& builder, bool showAsPercentage, float value) {
  if (showAsPercentage) {
    // The value is a fraction, so 0.125 stands for 12.5 percent.
    const float p = value * 100.0f;
    const auto truncate = [](float f) { return f != f ? 0.0 : static_cast<double>(static_cast<int64_t>(f)); };
    // One decimal is shown only if it is not zero. For 12.5 the test is 125 > 120, giving "12.5%";
    // for 50 it is 500 > 500, giving "50%".
    const int32_t decimals = truncate(p * 10.0f) > truncate(p) * 10.0 ? 1 : 0;
    return builder.Append(p, decimals).Append(u'%');
  }
  // Converting a float outside the int32_t range is undefined, so the value is clamped first.
  // 2147483520 is the largest float below 2^31. NaN counts as 0, and the conversion drops the
  // fraction.
  const float clamped = value != value ? 0.0f : std::clamp(value, -2147483648.0f, 2147483520.0f);
  return builder.Append(static_cast<int32_t>(clamped));
}

StringBuilder& StringBuilderExtensions::AppendRpgParameterValue(StringBuilder& builder,
                                                                const Shared::CommonData::Yal::RpgParamDescription& description,
                                                                float value) {
  return AppendRpgParameterValue(builder, description.ShowAsPercentage, value);
}

namespace {
const Shared::CommonData::Yal::ItemsDescriptions*& InstalledItemsDescriptions() {
  static const Shared::CommonData::Yal::ItemsDescriptions* installed = nullptr;
  return installed;
}
}  // namespace

// Keeps the bare pointer and takes no ownership, so the descriptions must outlive their use here.
// Passing null uninstalls them.
void StringBuilderExtensions::SetItemsDescriptions(const Shared::CommonData::Yal::ItemsDescriptions* itemsDescriptions) {
  InstalledItemsDescriptions() = itemsDescriptions;
}

const Shared::CommonData::Yal::ItemsDescriptions* StringBuilderExtensions::ItemsDescriptions() {
  return InstalledItemsDescriptions();
}

StringBuilder& StringBuilderExtensions::AppendRpgParameterValue(StringBuilder& builder, int16_t rpgParamId, float value) {
  const Shared::CommonData::Yal::ItemsDescriptions* db = InstalledItemsDescriptions();
  const Shared::CommonData::Yal::RpgParamDescription* description = nullptr;
  // With no descriptions installed, or an id they do not hold, the value is written as a plain
  // integer.
  if (db != nullptr) db->RpgParameters.TryGetValue(rpgParamId, description);
  return AppendRpgParameterValue(builder, description != nullptr && description->ShowAsPercentage, value);
}

StringBuilder& StringBuilderExtensions::AppendHex(StringBuilder& builder, uint8_t value) {
  static const char16_t* HEX = u"0123456789ABCDEF";
  // High half first: 0x0F gives "0F", always two digits.
  return builder.Append(HEX[value >> 4]).Append(HEX[value & 15]);
}

StringBuilder& StringBuilderExtensions::AppendHex(StringBuilder& builder, uint32_t value) {
  // Goes from the highest byte to the lowest and keeps leading zeros, so 0x1A gives "0000001A".
  for (int shift = 24; shift >= 0; shift -= 8) AppendHex(builder, static_cast<uint8_t>((value >> shift) & 0xFF));
  return builder;
}

void LabelArvStringBuilderExtensions::SetText(ILabel& label, const StringBuilder& builder) {
  // The length is passed along because the buffer may hold leftovers past the end of the text.
  label.SetCharacters(builder.Data(), 0, builder.Length());
}

void LabelArvStringBuilderExtensions::SetText(ILabel& label, SystemTimeSpan span, bool isDynamic) {
  PooledBuilder temp;
  StringBuilderExtensions::Append(*temp.B, span, isDynamic);
  SetText(label, *temp.B);
}

void LabelArvStringBuilderExtensions::SetText(ILabel& label, std::string_view text, const StringBuilder& another) {
  PooledBuilder temp;
  temp.B->AppendFormat(text, another);
  SetText(label, *temp.B);
}

void LabelArvStringBuilderExtensions::SetRpgParameterValue(ILabel& label, bool showAsPercentage, float value) {
  PooledBuilder temp;
  StringBuilderExtensions::AppendRpgParameterValue(*temp.B, showAsPercentage, value);
  SetText(label, *temp.B);
}

void LabelArvStringBuilderExtensions::SetRpgParameterValue(ILabel& label,
                                                           const Shared::CommonData::Yal::RpgParamDescription& description,
                                                           float value) {
  SetRpgParameterValue(label, description.ShowAsPercentage, value);
}

void LabelArvStringBuilderExtensions::SetRpgParameterValue(ILabel& label, int16_t rpgParamId, float value) {
  PooledBuilder temp;
  StringBuilderExtensions::AppendRpgParameterValue(*temp.B, rpgParamId, value);
  SetText(label, *temp.B);
}

void LabelArvStringBuilderExtensions::SetName(ILabel& label, const Shared::ArvMeta::Items::BuildingItem& buildingItem) {
  // Uses the building's own grade; the overload below lets the caller name another one.
  SetName(label, buildingItem, buildingItem.Grade());
}

void LabelArvStringBuilderExtensions::SetName(ILabel& label, const Shared::ArvMeta::Items::BuildingItem& buildingItem,
                                              int32_t grade) {
  const Shared::CommonData::Yal::BuildingItemDescription* description = buildingItem.buildingItemDescription;
  PooledBuilder temp;
  if (description != nullptr && description->Name()) temp.B->Append(LocalizationController::Translate(*description->Name()));
  // Grade indices run from 0; a building with fewer than three has no grade to tell.
  const int64_t highestGrade = description != nullptr ? static_cast<int64_t>(description->Grades().size()) - 1 : -1;
  // Grade 0 shows the name alone, as does a missing description, which makes highestGrade -1.
  if (grade >= 1 && highestGrade >= 2) {
    // The level text gets a builder of its own, so its "{0}" is searched there and not in the
    // translated name.
    PooledBuilder level;
    level.B->Append(LocalizationController::Translate("window/level_short")).ReplaceArgument(grade, 0);
    temp.B->Append(std::u16string_view(u" (")).Append(*level.B).Append(u')');
  }
  SetText(label, *temp.B);
}

}  // namespace Arv
