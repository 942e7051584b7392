// The kinds that are not plain numbers: texts, addresses, choices, control values, dates,
// times and the page's own callbacks.
#include "ExchangeKinds.h"

#include "Texts.h"

#include "comm/Sysutil.h"
#include "device/Daxcore.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <bit>
#include <optional>
#include <vector>

namespace texts = presentation;

// ---------------------------------------------------------------------------------------
// StringExchangeInfo

namespace {

// Exchanges bytes 0 and 1, then 2 and 3, and so on. The loop condition leaves an odd last byte
// alone, so a 5-byte span swaps two pairs and keeps byte 4 in place.
void SwapPairs(std::span<uint8_t> bytes)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

} // namespace

StringExchangeInfo::StringExchangeInfo(std::span<uint8_t> field, ControlPort* control, int32_t length, bool pairSwap)
    : ExchangeInfo(control), field_(field), length_(length), pairSwap_(pairSwap)
{
    // A negative length counts as zero, so such a binding needs an empty field. Otherwise the
    // field must be exactly length bytes.
    CheckFieldSize(field, static_cast<size_t>(std::max(length, 0)));
}

void StringExchangeInfo::Show()
{
    // Show swaps a copy of the bytes, so displaying the text never alters the image.
    std::vector<uint8_t> bytes(field_.begin(), field_.end());
    if (pairSwap_)
        SwapPairs(bytes);
    // The text ends at the first zero byte, or at the end of the field when it holds no padding.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    SetControlText(platform::Cp1251ToUtf8(std::string(bytes.begin(), end)), false);
}

void StringExchangeInfo::Store()
{
    // Text with a character that Windows-1251 lacks is left unstored; Validate refuses it.
    const std::optional<std::string> text = platform::TryUtf8ToCp1251(GetControlText());
    if (!text)
        return;
    std::vector<uint8_t> bytes(field_.size(), 0);
    // When TextToFixedBuffer reports false, the field keeps its old bytes.
    if (!TextToFixedBuffer(*text, bytes))
        return;
    // The swap comes after padding, so a pad zero can move inward. "ABC" in 4 bytes is A B C 0 and
    // is stored as B A 0 C. Show swaps it back to A B C 0 before it looks for the zero.
    if (pairSwap_)
        SwapPairs(bytes);
    std::copy(bytes.begin(), bytes.end(), field_.begin());
}

void StringExchangeInfo::Validate()
{
    const std::optional<std::string> text = platform::TryUtf8ToCp1251(GetControlText());
    if (!text)
        Fail(texts::kValueIncorrectFormat);
    // The length is counted in Windows-1251 bytes against the field size. When length_ is not
    // negative, the constructor made the two equal.
    if (text->size() > field_.size())
        throw platform::Exception(FormatText(texts::kValueTooLongFormat, GetName().c_str(), length_));
}

// ---------------------------------------------------------------------------------------
// IpAddrExchangeInfo

namespace {

// The four octets, first to fourth, of a strict dotted quad; none for anything else.
std::optional<std::array<uint8_t, 4>> ParseDottedQuad(const std::string& text)
{
    // inet_pton returns 1 only for a dotted-decimal address. s_addr is in network order, so its
    // first byte in memory is the first octet.
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return std::nullopt;
    std::array<uint8_t, 4> octets;
    std::memcpy(octets.data(), &address.s_addr, octets.size());
    return octets;
}

} // namespace

IpAddrExchangeInfo::IpAddrExchangeInfo(std::span<uint8_t> field, ControlPort* control)
    : ExchangeInfo(control), field_(field)
{
    CheckFieldSize(field, 4);
}

void IpAddrExchangeInfo::Show()
{
    SetControlText(FormatText("%u.%u.%u.%u", field_[3], field_[2], field_[1], field_[0]), false);
}

void IpAddrExchangeInfo::Store()
{
    const auto octets = ParseDottedQuad(GetControlText());
    // Text that does not parse leaves the field as it was, and Validate reports it.
    if (!octets)
        return;
    std::reverse_copy(octets->begin(), octets->end(), field_.begin());
}

void IpAddrExchangeInfo::Validate()
{
    if (!ParseDottedQuad(GetControlText()))
        Fail(texts::kIpAddressIncorrectFormat);
}

// ---------------------------------------------------------------------------------------
// Combo boxes

ComboBoxExchangeInfo::ComboBoxExchangeInfo(std::span<uint8_t> field, ControlPort* control)
    : ExchangeInfo(control), field_(field)
{
    CheckFieldSize(field, 2);
}

void ComboBoxExchangeInfo::Show()
{
    SetControlValue(ReadU16(field_));
}

void ComboBoxExchangeInfo::Store()
{
    const int32_t value = GetControlValue();
    // A negative value means no selection. An unknown control is skipped too, so a failed show is
    // never written back.
    if (value < 0 || IsControlUnknown())
        return;
    WriteU16(field_, static_cast<uint16_t>(value));
}

void ComboBoxExchangeInfo::Validate()
{
    // Only a missing selection fails; any index of zero or more passes.
    if (GetControlValue() < 0)
        Fail(texts::kValueNotChosenFormat);
}

void ChanelStatusComboBoxExchangeInfo::Show()
{
    ComboBoxExchangeInfo::Show();
    // Item 0 is drawn black and any other item red. The colour is set only when a control is
    // attached.
    if (Control() != nullptr)
        Control()->SetTextColor(GetControlValue() != 0 ? kControlTextRed : kControlTextBlack);
}

DaxSchemeComboBoxExchangeInfo::DaxSchemeComboBoxExchangeInfo(std::span<uint8_t> field, ControlPort* control)
    : ExchangeInfo(control), field_(field)
{
    CheckFieldSize(field, 2);
}

void DaxSchemeComboBoxExchangeInfo::Show()
{
    const uint16_t code = ReadU16(field_);
    // Only codes listed in SchemeCodes get an index. SchemeCodeToIndex receives the code's low
    // byte.
    if (std::find(SchemeCodes.begin(), SchemeCodes.end(), code) != SchemeCodes.end()) {
        SetControlValue(SchemeCodeToIndex(static_cast<uint8_t>(code)));
        return;
    }
    // Clearing the selection first makes Store skip the binding and Validate refuse it.
    SetControlValue(-1);
    // The message gives the code's two low nibbles apart: code 0x23 is reported as 2 and 3.
    throw platform::Exception(FormatText(texts::kSchemeUnknownFormat, (code >> 4) & 0x0F, code & 0x0F));
}

void DaxSchemeComboBoxExchangeInfo::Store()
{
    const int32_t index = GetControlValue();
    // The upper bound keeps the SchemeCodes lookup inside the list.
    if (index < 0 || index >= static_cast<int32_t>(SchemeCodes.size()) || IsControlUnknown())
        return;
    WriteU16(field_, SchemeCodes[static_cast<size_t>(index)]);
}

void DaxSchemeComboBoxExchangeInfo::Validate()
{
    if (GetControlValue() < 0)
        Fail(texts::kValueNotChosenFormat);
}

// ---------------------------------------------------------------------------------------
// ValueExchangeInfo

ValueExchangeInfo::ValueExchangeInfo(ValueKind kind, std::span<uint8_t> field, ControlPort* control)
    : ExchangeInfo(control), field_(field)
{
    // The kind is kept on the base class, and Show and Store read it back through GetValueKind.
    // Long needs a 4-byte field; the other kinds need 2.
    SetValueKind(static_cast<int32_t>(kind));
    CheckFieldSize(field, kind == ValueKind::Long ? 4 : 2);
}

void ValueExchangeInfo::Show()
{
    switch (static_cast<ValueKind>(GetValueKind())) {
    case ValueKind::SignedByte:
        // Only the low byte is taken and sign-extended, so register 0x00FF shows -1 and 0x1280
        // shows -128.
        SetControlValue(static_cast<int8_t>(ReadU16(field_) & 0xFF));
        break;
    case ValueKind::UnsignedWord:
        SetControlValue(ReadU16(field_));
        break;
    case ValueKind::SignedWord:
        // The register is reinterpreted as signed, so 0xFFFE shows -2.
        SetControlValue(static_cast<int16_t>(ReadU16(field_)));
        break;
    case ValueKind::Long:
        SetControlValue(std::bit_cast<int32_t>(ReadU32(field_)));
        break;
    }
}

void ValueExchangeInfo::Store()
{
    if (Control() == nullptr || IsControlUnknown())
        return;
    const int32_t value = GetControlValue();
    // The other kinds keep only the low 16 bits of the control's value. A SignedByte value of -1
    // is written as 0xFFFF.
    if (static_cast<ValueKind>(GetValueKind()) == ValueKind::Long)
        WriteU32(field_, std::bit_cast<uint32_t>(value));
    else
        WriteU16(field_, static_cast<uint16_t>(value));
}

void ValueExchangeInfo::Validate()
{
    if (Control() == nullptr)
        return;
    // A control left unknown gives the range message of its own limits when it has them, and the
    // format message when it does not.
    if (IsControlUnknown()) {
        if (const std::optional<ControlLimits> limits = Control()->Limits())
            FailRange(limits->Minimum, limits->Maximum);
        Fail(texts::kValueIncorrectFormat);
    }
    // A range of the binding's own holds whatever the control would take (a port's network
    // address is one the protocol answers at).
    if (const std::optional<ExchangeRange>& range = Range()) {
        const int32_t value = GetControlValue();
        // Both bounds are inclusive.
        if (value < range->Min || value > range->Max)
            FailRange(range->Min, range->Max);
    }
}

// ---------------------------------------------------------------------------------------
// DateExchangeInfo and TimeExchangeInfo

namespace {

// Registers hold the year minus 2000. Capping the year at 9999 keeps that offset, at most 7999,
// within an unsigned 16-bit register.
constexpr int32_t kYearBase = 2000;
constexpr int32_t kLastYear = 9999;

} // namespace

DateExchangeInfo::DateExchangeInfo(std::span<uint8_t> day, std::span<uint8_t> month, std::span<uint8_t> year,
                                   ControlPort* control)
    : ExchangeInfo(control), day_(day), month_(month), year_(year)
{
    // The third argument lets the span be empty, which marks that part of the date as absent.
    CheckFieldSize(day, 2, true);
    CheckFieldSize(month, 2, true);
    CheckFieldSize(year, 2, true);
}

void DateExchangeInfo::Show()
{
    // Absent parts take their defaults. With only a year register holding 5, the parts are year
    // 2005, month 1, day 1.
    const ControlDate date{kYearBase + (year_.empty() ? 0 : ReadU16(year_)), month_.empty() ? 1 : ReadU16(month_),
                           day_.empty() ? 1 : ReadU16(day_)};
    DateTimeValue unused;
    // The encode only checks the combination; the encoded value is thrown away. A month of 13 or a
    // register of 0 fails here.
    const bool valid = TryEncodeDate(date.Year, date.Month, date.Day, unused);
    if (!valid) {
        // The control is marked unknown before the failure. Store then skips it, and Validate
        // refuses it until the user picks a value.
        if (Control() != nullptr)
            Control()->SetUnknown();
        Fail(texts::kDateTimeIncorrectFormat);
    }
    // A port that cannot hold the value leaves itself unknown.
    if (Control() != nullptr && !Control()->SetDate(date))
        Fail(texts::kDateTimeIncorrectFormat);
}

void DateExchangeInfo::Store()
{
    if (Control() == nullptr || IsControlUnknown())
        return;
    const std::optional<ControlDate> date = Control()->Date();
    if (!date)
        return;
    if (!day_.empty())
        WriteU16(day_, static_cast<uint16_t>(date->Day));
    if (!month_.empty())
        WriteU16(month_, static_cast<uint16_t>(date->Month));
    // A year outside 2000 to 9999 is not written; Validate reports it with that range. The day and
    // month are still written.
    if (!year_.empty() && date->Year >= kYearBase && date->Year <= kLastYear)
        WriteU16(year_, static_cast<uint16_t>(date->Year - kYearBase));
}

void DateExchangeInfo::Validate()
{
    if (Control() == nullptr)
        return;
    const std::optional<ControlDate> date = Control()->Date();
    // A missing date or an unknown control is refused before the year is looked at.
    if (!date || IsControlUnknown())
        Fail(texts::kDateTimeIncorrectFormat);
    // The year range applies only when a year register exists.
    if (!year_.empty() && (date->Year < kYearBase || date->Year > kLastYear))
        FailRange(kYearBase, kLastYear);
}

TimeExchangeInfo::TimeExchangeInfo(std::span<uint8_t> hours, std::span<uint8_t> minutes, std::span<uint8_t> seconds,
                                   ControlPort* control)
    : ExchangeInfo(control), hours_(hours), minutes_(minutes), seconds_(seconds)
{
    CheckFieldSize(hours, 2, true);
    CheckFieldSize(minutes, 2, true);
    CheckFieldSize(seconds, 2, true);
}

void TimeExchangeInfo::Show()
{
    // Absent parts count as zero, so a binding with only an hours register shows that hour with
    // zero minutes and seconds.
    const ControlTime time{hours_.empty() ? 0 : ReadU16(hours_), minutes_.empty() ? 0 : ReadU16(minutes_),
                           seconds_.empty() ? 0 : ReadU16(seconds_)};
    DateTimeValue unused;
    // The encode serves only to check the hour, minute and second; its result is thrown away.
    const bool valid = TryEncodeTime(time.Hour, time.Minute, time.Second, 0, unused);
    if (!valid) {
        // As for the date, the control is marked unknown so that Store skips it and Validate
        // refuses it.
        if (Control() != nullptr)
            Control()->SetUnknown();
        Fail(texts::kDateTimeIncorrectFormat);
    }
    // A port that cannot hold the value leaves itself unknown.
    if (Control() != nullptr && !Control()->SetTime(time))
        Fail(texts::kDateTimeIncorrectFormat);
}

void TimeExchangeInfo::Store()
{
    if (Control() == nullptr || IsControlUnknown())
        return;
    const std::optional<ControlTime> time = Control()->Time();
    if (!time)
        return;
    if (!hours_.empty())
        WriteU16(hours_, static_cast<uint16_t>(time->Hour));
    if (!minutes_.empty())
        WriteU16(minutes_, static_cast<uint16_t>(time->Minute));
    if (!seconds_.empty())
        WriteU16(seconds_, static_cast<uint16_t>(time->Second));
}

void TimeExchangeInfo::Validate()
{
    if (Control() == nullptr)
        return;
    // No range is checked here; only the presence of a time and a known control matter.
    if (!Control()->Time() || IsControlUnknown())
        Fail(texts::kDateTimeIncorrectFormat);
}

// ---------------------------------------------------------------------------------------
// DelegateExchangeInfo

DelegateExchangeInfo::DelegateExchangeInfo(std::function<void()> show, std::function<void()> store,
                                           std::function<void()> validate)
    : show_(std::move(show)), store_(std::move(store)), validate_(std::move(validate))
{
}

void DelegateExchangeInfo::Show()
{
    // An unset callback makes that step do nothing for this binding, so a page can supply only the
    // steps it needs.
    if (show_)
        show_();
}

void DelegateExchangeInfo::Store()
{
    // The store callback runs whenever Store is called for this binding, with no check of its own
    // before it.
    if (store_)
        store_();
}

void DelegateExchangeInfo::Validate()
{
    // Whatever the callback throws leaves Validate unchanged, and the container's Validate treats
    // it as this binding's failure.
    if (validate_)
        validate_();
}
