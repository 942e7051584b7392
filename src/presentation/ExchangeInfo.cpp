/*
 * Implements the base binding: control access through ControlPort with defaults for an absent
 * control, number validation, big-endian field access, and helpers that format integers and range
 * limits. Validate and ValidateNumber read the control's text, check its syntax with IsNumberText,
 * convert it with TextToFloat and compare it with the optional range. Every failure goes through
 * Fail or FailRange, which build a platform::Exception message from GetName and the separator
 * chosen by SetSeparatorMode. The read and write helpers swap bytes only on a little-endian host,
 * so image fields are always handled as big-endian.
 */
#include "ExchangeInfo.h"

#include "DisplayOptions.h"
#include "Texts.h"

#include "comm/Sysutil.h"
#include "platform/Exceptions.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace texts = presentation;

ExchangeInfo::ExchangeInfo(ControlPort* control, std::string format) : format_(std::move(format)), control_(control) {}

ExchangeInfo::~ExchangeInfo() = default;

// Show, Store and the two averaging hooks do nothing in the base binding.
void ExchangeInfo::Show() {}

void ExchangeInfo::Store() {}

void ExchangeInfo::Validate()
{
    // Emptiness is checked first, so an empty text gets the empty message even with a range set;
    // without a range any non-empty text passes.
    if (GetControlText().empty())
        Fail(texts::kValueEmptyFormat);
    if (range_)
        ValidateNumber(NumberSyntax::Real);
}

int32_t ExchangeInfo::GetType() const
{
    return ExchangeTypeCode::Base;
}

void ExchangeInfo::ResetAveraging() {}

void ExchangeInfo::EnableAveraging(bool) {}

std::string ExchangeInfo::GetName() const
{
    // A name that was set wins; with neither a name nor a control, the empty name is returned.
    if (!name_.empty() || control_ == nullptr)
        return name_;
    return control_->ComponentName();
}

void ExchangeInfo::SetSeparatorMode(int32_t mode, char systemSeparator)
{
    separatorMode_ = mode;
    systemSeparator_ = systemSeparator;
}

char ExchangeInfo::Separator() const
{
    return DecimalSeparatorOfMode(separatorMode_, systemSeparator_);
}

void ExchangeInfo::Swap16(uint16_t& value)
{
    // Example: 0x1234 becomes 0x3412.
    value = static_cast<uint16_t>((value >> 8) | (value << 8));
}

void ExchangeInfo::Swap32(uint32_t& value)
{
    // Moves each of the four bytes to the mirrored position, so 0x11223344 becomes 0x44332211.
    value = (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

std::string ExchangeInfo::GetControlText() const
{
    return control_ ? control_->Text() : std::string();
}

void ExchangeInfo::SetControlText(std::string text, bool withSeparator)
{
    // With the switch off, the text reaches the control exactly as given.
    if (withSeparator)
        SwapDecimalSeparator(text, Separator());
    if (control_)
        control_->SetText(text);
}

void ExchangeInfo::SetControlHint(const std::string& text, bool show)
{
    if (control_)
        control_->SetHint(text, show);
}

bool ExchangeInfo::IsControlVisible() const
{
    return control_ == nullptr || control_->IsVisible();
}

int32_t ExchangeInfo::GetControlValue() const
{
    return control_ ? control_->Value() : 0;
}

void ExchangeInfo::SetControlValue(int32_t value)
{
    // A control that refuses the value raises the incorrect-value message; without a control the
    // value is dropped without a message.
    if (control_ && !control_->SetValue(value))
        Fail(texts::kValueIncorrectFormat);
}

void ExchangeInfo::FocusControl()
{
    if (control_)
        control_->SetFocus();
}

bool ExchangeInfo::IsControlUnknown() const
{
    return control_ != nullptr && control_->IsUnknown();
}

bool ExchangeInfo::IsNumberText(std::string_view text, NumberSyntax syntax)
{
    // Scans once from left to right: an optional sign, digits, an optional ',' or '.' with more
    // digits, then for reals an optional exponent, and the whole text must be used up. For
    // example, "-.5" passes and "." fails for lack of digits. "1e" fails as a real, and "1e5"
    // fails as an integer because its 'e' is left unread.
    size_t pos = 0;
    // Consumes a run of decimal digits and returns how many it took.
    const auto digits = [&] {
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        return pos - start;
    };
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    size_t mantissa = digits();
    if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
        ++pos;
        mantissa += digits();
    }
    // Digits on either side of the separator count, so "5." and ".5" both pass.
    if (mantissa == 0)
        return false;
    if (syntax == NumberSyntax::Real && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            ++pos;
        if (digits() == 0)
            return false;
    }
    return pos == text.size();
}

double ExchangeInfo::ValidateNumber(NumberSyntax syntax) const
{
    const std::string text = GetControlText();
    if (text.empty())
        Fail(texts::kValueEmptyFormat);
    if (!IsNumberText(text, syntax))
        Fail(texts::kValueIncorrectFormat);
    const double value = TextToFloat(text);
    // An integer field would get the whole part only: a fraction is refused rather than
    // dropped, so that nothing is written that the user did not type.
    if (syntax == NumberSyntax::Integer && value != std::trunc(value))
        Fail(texts::kValueIncorrectFormat);
    // Both ends are inclusive; the negated form also rejects a value that compares false with both
    // limits.
    if (range_ && !(value >= range_->Min && value <= range_->Max))
        FailRange(range_->Min, range_->Max);
    return value;
}

void ExchangeInfo::FailRange(double min, double max) const
{
    // Both limits are written with the binding's separator through NumberLimitText, so they read
    // like the values the user types.
    const char separator = Separator();
    throw platform::Exception(FormatText(texts::kValueOutOfRangeFormat, GetName().c_str(),
                                         NumberLimitText(min, separator).c_str(),
                                         NumberLimitText(max, separator).c_str()));
}

void ExchangeInfo::Fail(const char* textFormat) const
{
    throw platform::Exception(FormatText(textFormat, GetName().c_str()));
}

void ExchangeInfo::CheckFieldSize(std::span<uint8_t> field, size_t size, bool optional) const
{
    // Example: a kind needing 4 bytes that is given a 2-byte field fails, and the message names
    // both sizes; an empty field passes only when optional.
    if (field.size() == size || (optional && field.empty()))
        return;
    throw platform::Exception(FormatText(texts::kFieldSizeFormat, GetName().c_str(), field.size(), size));
}

uint16_t ExchangeInfo::ReadU16(std::span<const uint8_t> field)
{
    // Copies the first two bytes without checking the span's length, so the field must hold at
    // least that many.
    uint16_t value;
    std::memcpy(&value, field.data(), sizeof value);
    // The swap runs only on a little-endian host, so the result is the field's big-endian value on
    // any host.
    if constexpr (std::endian::native == std::endian::little)
        Swap16(value);
    return value;
}

uint32_t ExchangeInfo::ReadU32(std::span<const uint8_t> field)
{
    uint32_t value;
    std::memcpy(&value, field.data(), sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        Swap32(value);
    return value;
}

void ExchangeInfo::WriteU16(std::span<uint8_t> field, uint16_t value)
{
    // Swapping before the copy leaves the value big-endian in the image.
    if constexpr (std::endian::native == std::endian::little)
        Swap16(value);
    std::memcpy(field.data(), &value, sizeof value);
}

void ExchangeInfo::WriteU32(std::span<uint8_t> field, uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        Swap32(value);
    std::memcpy(field.data(), &value, sizeof value);
}

std::string FormatBindingInt(std::string_view format, int32_t value)
{
    // Copies the format, keeping the flags, width and precision after each '%', passing "%%"
    // through and dropping 'l' modifiers; the conversion letter is copied on the next pass. So
    // "%08lX" becomes "%08X", and "%lu%%" becomes "%u%%".
    std::string plain;
    plain.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        plain += format[i];
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            plain += format[++i];
            continue;
        }
        while (i + 1 < format.size() && std::string_view("-+ #0123456789.").find(format[i + 1]) != std::string_view::npos)
            plain += format[++i];
        while (i + 1 < format.size() && format[i + 1] == 'l')
            ++i;
    }
    return FormatInt(plain, value);
}

std::string NumberLimitText(double value, char separator)
{
    // Every 32-bit integer, and far more, is exact in a double; beyond that a number has no
    // meaningful last digits to show.
    constexpr double kLargestWhole = 1e15;
    char buffer[64];
    std::to_chars_result result{};
    // Infinities and NaN go straight to to_chars and never reach the integer cast.
    if (!std::isfinite(value)) {
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    } else if (value == std::trunc(value) && std::fabs(value) < kLargestWhole) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value));
    } else if (std::fabs(value) <= std::numeric_limits<float>::max() &&
               static_cast<double>(static_cast<float>(value)) == value) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    } else {
        // Anything else, such as 0.1, which float cannot hold exactly, prints as the shortest
        // double.
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    // The 64-byte buffer holds any shortest double or int64 text, so result.ptr marks the end of
    // the written digits.
    std::string text(buffer, result.ptr);
    SwapDecimalSeparator(text, separator);
    return text;
}

void SetBindingName(ExchangeInfo* binding, std::string name)
{
    // The binding must not be null; the name becomes the one used in its messages.
    binding->SetName(std::move(name));
}

void SetBindingNameRange(ExchangeInfo* binding, std::string name, ExchangeRange range)
{
    binding->SetName(std::move(name));
    // Setting a range also makes the base Validate require a number inside it.
    binding->SetRange(range);
}
