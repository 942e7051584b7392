/*
 * Checks the platform's exception types and error texts. win_error holds an errno code, and its
 * message is a header plus SystemErrorText. CurrentExceptionMessage turns whatever is being caught
 * into a string, and ELocatedError keeps its message separate from the source, line and column.
 */
#include "platform/Exceptions.h"

#include "UnderLocale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(WinError, CarriesTheCodeAndTheSystemText)
{
    const win_error error(EACCES);
    EXPECT_EQ(error.ErrorCode(), EACCES);
    // The message is a fixed header with the code, then CRLF, then the system's text for that
    // code.
    EXPECT_EQ(error.Message(), "System Error.  Code: 13.\r\n" + platform::SystemErrorText(EACCES));
    EXPECT_FALSE(platform::SystemErrorText(EACCES).empty());
    EXPECT_STREQ(error.what(), error.Message().c_str());
}

// The reason is said in the locale's language and written in UTF-8 under each encoding of a
// Russian locale: the reference is the C library's own text under the UTF-8 one.
TEST(SystemErrorText, IsTheLanguagesTextInUtf8UnderEveryEncoding)
{
    std::string russian;
    {
        // The inner scope restores the locale before strerror is compared again on the next line.
        const testsupport::ScopedLocale locale("ru_RU.UTF-8");
        ASSERT_TRUE(locale.Ok());
        russian = std::strerror(ENOENT);
    }
    // If the two texts were equal, no translation is installed, and the Russian cases below would
    // prove nothing.
    ASSERT_NE(russian, std::strerror(ENOENT)); // a translation there is
    const struct {
        const char* locale;
        std::string told;
    } cases[] = {
        {"C", "No such file or directory"},
        {"ru_RU.UTF-8", russian},
        {"ru_RU", russian},        // ISO-8859-5
        {"ru_RU.KOI8-R", russian},
        {"ru_RU.CP1251", russian},
    };
    // Each locale is set only for its own iteration. The single-byte encodings must still yield
    // the UTF-8 reference text.
    for (const auto& c : cases) {
        const testsupport::ScopedLocale locale(c.locale);
        ASSERT_TRUE(locale.Ok()) << c.locale << " is not installed";
        EXPECT_EQ(platform::SystemErrorText(ENOENT), c.told) << c.locale;
    }
}

TEST(CurrentExceptionMessage, KeepsMessagesAndTextsAndEmptiesTheRest)
{
    auto messageOf = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            // CurrentExceptionMessage is called inside the catch, where the exception is still
            // current.
            return platform::CurrentExceptionMessage();
        }
        return std::string("not thrown");
    };
    EXPECT_EQ(messageOf([] { throw platform::Exception("Прибор не отвечает"); }), "Прибор не отвечает");
    EXPECT_EQ(messageOf([] { throw std::runtime_error("standard"); }), "standard");
    EXPECT_EQ(messageOf([] { throw std::string("text"); }), "text");
    EXPECT_EQ(messageOf([] { throw "literal"; }), "literal");
    // A thrown int has no text, so the message is empty.
    EXPECT_EQ(messageOf([] { throw 42; }), "");
}

TEST(LocatedError, KeepsTheMessageExactAndThePlaceBesideIt)
{
    try {
        throw platform::ELocatedError("Identifier expected", "main.pas", 3, 14);
    } catch (const platform::Exception& error) {
        EXPECT_EQ(error.Message(), "Identifier expected");
        // The error was caught as the base Exception, yet the cast still finds the derived type
        // with its place.
        const auto* located = dynamic_cast<const platform::ELocatedError*>(&error);
        ASSERT_NE(located, nullptr);
        EXPECT_EQ(located->Source(), "main.pas");
        EXPECT_EQ(located->Line(), 3);
        EXPECT_EQ(located->Column(), 14);
    }
}

} // namespace
