/*
 * Makes the C locale once, on first call, and hands out that same object.
 */
#include "CLocale.h"

namespace platform {

locale_t CLocale()
{
    // A function-local static is initialised once even when threads call this together, and is
    // never freed.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace platform
