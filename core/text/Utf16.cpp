#include "core/text/Utf16.h"

namespace Shared::Utf16 {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A lead byte's sequence: continuation bytes that follow, and the allowed
// range of the second byte, which rules out overlong forms, UTF-16
// surrogates and values past U+10FFFF. `need` 0 marks a byte that starts no
// multi-byte sequence (ASCII is handled before).
struct Lead {
  uint8_t need;
  uint8_t lo;
  uint8_t hi;
};

inline Lead LeadOf(unsigned char b0) {
  if (b0 >= 0xC2 && b0 <= 0xDF) return {1, 0x80, 0xBF};
  if (b0 >= 0xE0 && b0 <= 0xEF) return {2, uint8_t(b0 == 0xE0 ? 0xA0 : 0x80), uint8_t(b0 == 0xED ? 0x9F : 0xBF)};
  if (b0 >= 0xF0 && b0 <= 0xF4) return {3, uint8_t(b0 == 0xF0 ? 0x90 : 0x80), uint8_t(b0 == 0xF4 ? 0x8F : 0xBF)};
  return {0, 0, 0};
}

}  // namespace

size_t SequenceLength(std::string_view utf8, size_t pos) {
  if (pos >= utf8.size()) return 0;
  const unsigned char b0 = static_cast<unsigned char>(utf8[pos]);
  if (b0 < 0x80) return 1;
  const Lead lead = LeadOf(b0);
  if (lead.need == 0 || pos + lead.need >= utf8.size()) return 0;
  const unsigned char b1 = static_cast<unsigned char>(utf8[pos + 1]);
  if (b1 < lead.lo || b1 > lead.hi) return 0;
  for (size_t k = 2; k <= lead.need; ++k) {
    if (!IsContinuation(static_cast<unsigned char>(utf8[pos + k]))) return 0;
  }
  return size_t(lead.need) + 1;
}

char32_t DecodeNext(std::string_view utf8, size_t& pos) {
  const size_t size = utf8.size();
  if (pos >= size) return REPLACEMENT;
  const unsigned char b0 = static_cast<unsigned char>(utf8[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  const Lead lead = LeadOf(b0);
  if (lead.need == 0) {
    // Stray continuation byte, C0/C1 or F5..FF: one replacement per byte.
    ++pos;
    return REPLACEMENT;
  }
  const size_t need = lead.need;
  const unsigned char lo = lead.lo, hi = lead.hi;
  char32_t cp = b0 & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
  size_t i = pos + 1;
  for (size_t k = 0; k < need; ++k, ++i) {
    if (i >= size) {
      pos = i;  // truncated at the end: the maximal valid prefix is one bad sequence
      return REPLACEMENT;
    }
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const bool ok = k == 0 ? (b >= lo && b <= hi) : IsContinuation(b);
    if (!ok) {
      pos = i;  // the offending byte starts the next sequence
      return REPLACEMENT;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos = i;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf8(std::string& out, std::u16string_view utf16) {
  const size_t n = utf16.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < n && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        const char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
        AppendUtf8(out, cp);
        ++i;
      } else {
        AppendUtf8(out, REPLACEMENT);
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, REPLACEMENT);
    } else {
      AppendUtf8(out, char32_t(u));
    }
  }
}

std::u16string FromUtf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(char16_t(b));
      ++pos;
      continue;
    }
    const char32_t cp = DecodeNext(utf8, pos);
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  AppendUtf8(out, utf16);
  return out;
}

size_t Length(std::string_view utf8) {
  size_t n = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {  // ASCII fast path
      ++pos;
      ++n;
      continue;
    }
    n += DecodeNext(utf8, pos) >= 0x10000 ? 2 : 1;
  }
  return n;
}

namespace {

// Yields the UTF-16 code units of UTF-8 text one at a time.
class UnitReader {
 public:
  UnitReader(std::string_view text, size_t pos) : mText(text), mPos(pos) {}
  bool Next(char16_t& unit) {
    if (mLow != 0) {
      unit = mLow;
      mLow = 0;
      return true;
    }
    if (mPos >= mText.size()) return false;
    const unsigned char b = static_cast<unsigned char>(mText[mPos]);
    if (b < 0x80) {
      ++mPos;
      unit = b;
      return true;
    }
    const char32_t cp = DecodeNext(mText, mPos);
    if (cp >= 0x10000) {
      unit = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      mLow = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit = static_cast<char16_t>(cp);
    }
    return true;
  }

 private:
  std::string_view mText;
  size_t mPos;
  char16_t mLow = 0;
};

}  // namespace

int CompareOrdinal(std::string_view a, std::string_view b) {
  // Equal leading bytes give equal units. Back up from the first difference
  // to a byte that is not a continuation byte: decoding always starts a
  // sequence there, so both sides resume in step.
  size_t i = 0;
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  while (i < common && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return 0;
  auto continuation = [](std::string_view s, size_t k) {
    return k < s.size() && IsContinuation(static_cast<unsigned char>(s[k]));
  };
  while (i > 0 && (continuation(a, i) || continuation(b, i))) --i;
  UnitReader ra(a, i), rb(b, i);
  for (;;) {
    char16_t ua = 0, ub = 0;
    const bool hasA = ra.Next(ua);
    const bool hasB = rb.Next(ub);
    if (!hasA || !hasB) return hasA ? 1 : (hasB ? -1 : 0);
    if (ua != ub) return int(ua) - int(ub);
  }
}

}  // namespace Shared::Utf16
