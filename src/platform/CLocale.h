#pragma once

#include <locale.h>

namespace platform {

// The C library's own "C" locale, made once for the whole program. Qt sets the process's
// locale from the environment at start-up, so under a Russian one printf("%f") and strtod use
// a decimal comma: calls whose numbers go into files take this one instead (strtod_l, or the
// scope below around a library that formats with printf).
locale_t CLocale();

// Switches the calling thread to the C locale for the lifetime of the object and back to the
// thread's earlier locale when it goes, on every way out. Other threads keep theirs.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace platform
