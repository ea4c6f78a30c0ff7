// Comparing text without regard to case, in every script, as Windows does
// for account names: by the capital of each UTF-16 unit in the C.UTF-8
// locale (the plain C locale knows only A to Z).

#include <locale.h>
#include <wctype.h>

#include "Encoding.h"
#include "os/System.h"

namespace os {

bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
  static const locale_t Unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  const std::u16string WideA = Utf8ToUtf16(A);
  const std::u16string WideB = Utf8ToUtf16(B);
  if (WideA.size() != WideB.size()) return false;
  for (size_t I = 0; I < WideA.size(); ++I) {
    const wint_t UnitA = WideA[I];
    const wint_t UnitB = WideB[I];
    if (Unicode ? towupper_l(UnitA, Unicode) != towupper_l(UnitB, Unicode) : towupper(UnitA) != towupper(UnitB))
      return false;
  }
  return true;
}

}  // namespace os
