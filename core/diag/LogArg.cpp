/*
 * Turns one tagged log argument into text at the end of the caller's string. AppendTo switches on
 * the kind the constructor stored and reads only the union member that belongs to it. Objects and
 * exceptions go through the render function kept beside their pointer, and JSON goes to the
 * renderer installed in LogFront. The borrowed values must still be alive when AppendTo runs.
 */
#include "core/diag/LogArg.h"

#include "core/NumberText.h"
#include "core/TypeName.h"
#include "core/text/Utf16.h"
#include "core/diag/LogFront.h"

namespace Shared {

void LogArg::RenderException(const void* p, std::string& out) {
  const std::exception& e = *static_cast<const std::exception*>(p);
  out += TypeNameOfObject(e);
  out += ": ";
  out += e.what();
}

void LogArg::AppendTo(std::string& out, std::string_view format) const {
  switch (mKind) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Bool:
      out += mValue.b ? "True" : "False";
      return;
    case Kind::Char: {
      const char16_t c = mValue.c;
      // A single surrogate unit is not a character by itself, so 0xD83D, for example, comes out as
      // U+FFFD.
      if (c >= 0xD800 && c <= 0xDFFF)
        Utf16::AppendUtf8(out, U'\uFFFD');
      else
        Utf16::AppendUtf8(out, static_cast<char32_t>(c));
      return;
    }
    case Kind::Int:
      // When AppendFormatted returns false the plain form is used, so a bad format part still
      // shows the number.
      if (format.empty() || !Numeric::AppendFormatted(out, mValue.i, format)) Numeric::AppendInteger(out, mValue.i);
      return;
    case Kind::UInt:
      if (format.empty() || !Numeric::AppendFormatted(out, mValue.u, format)) Numeric::AppendInteger(out, mValue.u);
      return;
    case Kind::Float:
      if (format.empty() || !Numeric::AppendFormatted(out, mValue.f, format)) Numeric::AppendGeneral(out, mValue.f);
      return;
    case Kind::Double:
      if (format.empty() || !Numeric::AppendFormatted(out, mValue.d, format)) Numeric::AppendGeneral(out, mValue.d);
      return;
    case Kind::Text:
      out.append(mValue.s.p, mValue.s.n);
      return;
    case Kind::DateTime: {
      const DateTime dt = DateTime::FromBinary(mValue.dt);
      if (format.empty() || !dt.AppendFormatted(out, format)) dt.AppendFormatted(out, "G");
      return;
    }
    case Kind::Json:
      LogFront::RenderJson(mValue.json, out);
      return;
    case Kind::Object:
      mValue.obj.render(mValue.obj.p, out);
      return;
  }
}

}  // namespace Shared
