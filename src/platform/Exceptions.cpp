#include "Exceptions.h"

#include <clocale>
#include <cstring>

#include <locale.h>
#include <string.h>

namespace platform {

std::string SystemErrorText(int errorCode)
{
    // The reason in the user's language, its characters in UTF-8 as every other text of the
    // program, whatever the locale's own encoding: under "ru_RU" (ISO-8859-5) or "ru_RU.KOI8-R"
    // the C library would give bytes no reader of ours takes for Russian.
    if (const locale_t user = duplocale(uselocale(static_cast<locale_t>(nullptr)))) {
        if (const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", user)) {
            std::string text = strerror_l(errorCode, utf8);
            freelocale(utf8);
            return text;
        }
        freelocale(user);
    }
    char buffer[256] = {};
    // GNU strerror_r returns a pointer that may or may not be the buffer.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    return text ? std::string(text) : std::string();
}

std::string CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& text) {
        return text;
    } catch (const char* text) {
        return text ? std::string(text) : std::string();
    } catch (...) {
        return {};
    }
}

void RethrowAsException()
{
    try {
        throw;
    } catch (const Exception&) {
        throw;
    } catch (...) {
        throw Exception(CurrentExceptionMessage());
    }
}

} // namespace platform

win_error::win_error(int errorCode)
    : platform::EOSError(errorCode, "System Error.  Code: " + std::to_string(errorCode) + ".\r\n" +
                                        platform::SystemErrorText(errorCode))
{
}
