// FormatDateTime: picture formatting of date-time values on the shared calendar.

#include "Formats.h"
#include "QuotedText.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <cmath>

namespace {

// "c", "ddddd", "t" ... expand into the settings' own formats, which may name those again;
// past this depth an expansion writes nothing.
constexpr int kMaxFormatNesting = 3;

// Compares only as much of the text as the word is long, so a word that runs past the end compares
// a shorter piece and fails.
bool StartsWithNoCase(QStringView text, qsizetype at, QStringView word)
{
    return text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

class DateWriter {
public:
    // Decodes the value once, so the parts, the weekday and the midnight flag serve every nested
    // expansion of the same value.
    DateWriter(double value, const FormatSettings& settings) : settings_(settings)
    {
        parts_ = DecodeScriptDateTime(value);
        DateTimeValue date = 0;
        TryEncodeDate(parts_.year, parts_.month, parts_.day, date);
        // Day 0, 30 December 1899, is a Saturday, so date - 1 modulo 7 counts from Sunday. The
        // second fmod and the + 7 keep earlier dates non-negative: date -1 (29 December) gives
        // fmod(-2, 7) = -2, then 5, which is Friday.
        dayOfWeek_ = static_cast<int>(std::fmod(std::fmod(date - 1, 7) + 7, 7));
        midnight_ = parts_.hour == 0 && parts_.minute == 0 && parts_.second == 0 && parts_.millisecond == 0;
    }

    QString Write(QStringView format)
    {
        if (format.isEmpty())
            format = u"c";
        Append(format, 0);
        return out_;
    }

private:
    void Number(int value, int digits)
    {
        QString text = QString::number(value);
        if (text.size() < digits)
            text.prepend(QString(digits - text.size(), u'0'));
        out_ += text;
    }

    // Whether the format shows the half of the day, so that hours count 1..12.
    static bool HasHalfDay(QStringView format)
    {
        // The scan stops at the first half-day specifier outside quotes, and an index short of the
        // end means one was found. That switches every h of this format to 12-hour counting,
        // whether it comes before or after the specifier; each nested expansion checks its own
        // format.
        return ScanOutsideQuotes(format, [&](qsizetype i) {
                   return !(StartsWithNoCase(format, i, u"am/pm") || StartsWithNoCase(format, i, u"a/p") ||
                            StartsWithNoCase(format, i, u"ampm"));
               }) < format.size();
    }

    void Append(QStringView format, int depth)
    {
        // The top format is depth 0, so settings formats can nest three levels deep. A format that
        // names itself, such as a short date format holding "ddddd", stops here instead of
        // recursing without end.
        if (depth > kMaxFormatNesting)
            return;
        const bool twelve = HasHalfDay(format);
        char16_t last = 0; // the letter of the previous specifier
        qsizetype i = 0;
        const qsizetype n = format.size();
        while (i < n) {
            CheckStringLength(out_.size());
            const QChar c = format[i];
            if (IsQuoteCharacter(c)) {
                out_ += QuotedPartText(format, i);
                i = QuotedPartEnd(format, i);
                continue;
            }
            if (c == u'/') {
                out_ += settings_.DateSeparator;
                ++i;
                continue;
            }
            if (c == u':') {
                out_ += settings_.TimeSeparator;
                ++i;
                continue;
            }
            const char16_t letter = c.toLower().unicode();
            if (letter == u'a') {
                const bool pm = parts_.hour >= 12;
                if (StartsWithNoCase(format, i, u"am/pm")) {
                    // The half-day text is taken from the format itself and keeps its case:
                    // "AM/PM" at 14:00 writes "PM".
                    out_ += format.mid(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (StartsWithNoCase(format, i, u"a/p")) {
                    // Writes one letter, from before or after the slash: "a/p" at 09:00 writes
                    // "a".
                    out_ += format[pm ? i + 2 : i];
                    i += 3;
                } else if (StartsWithNoCase(format, i, u"ampm")) {
                    out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
                    i += 4;
                } else {
                    out_ += c;
                    ++i;
                }
                last = letter;
                continue;
            }
            // A specifier is the whole run of one letter in any case, so "dddd" has count 4 and
            // "Mm" has count 2.
            qsizetype count = 1;
            while (i + count < n && format[i + count].toLower() == c.toLower())
                ++count;
            i += count;
            switch (letter) {
            case u'c':
                Append(settings_.ShortDateFormat, depth + 1);
                // At exactly midnight c writes the date alone, so any whole-number value gives
                // only the short date.
                if (!midnight_) {
                    out_ += u' ';
                    Append(settings_.LongTimeFormat, depth + 1);
                }
                break;
            case u'd':
                if (count <= 2)
                    Number(parts_.day, static_cast<int>(count));
                else if (count == 3)
                    out_ += settings_.ShortDayNames[static_cast<size_t>(dayOfWeek_)];
                else if (count == 4)
                    out_ += settings_.LongDayNames[static_cast<size_t>(dayOfWeek_)];
                else if (count == 5)
                    Append(settings_.ShortDateFormat, depth + 1);
                else
                    Append(settings_.LongDateFormat, depth + 1);
                break;
            case u'm':
                // Right after an hour, m and mm mean minutes, as in "hh:mm"; three or more m are
                // always month names.
                if (count <= 2 && last == u'h')
                    Number(parts_.minute, static_cast<int>(count));
                else if (count <= 2)
                    Number(parts_.month, static_cast<int>(count));
                else if (count == 3)
                    out_ += settings_.ShortMonthNames[static_cast<size_t>(parts_.month - 1)];
                else
                    out_ += settings_.LongMonthNames[static_cast<size_t>(parts_.month - 1)];
                break;
            case u'y':
                // One or two y write the two-digit year and three or more the four-digit year, so
                // 2024 gives "24" or "2024".
                if (count <= 2)
                    Number(parts_.year % 100, 2);
                else
                    Number(parts_.year, 4);
                break;
            case u'h': {
                int hour = parts_.hour;
                if (twelve) {
                    // In 12-hour mode 0 becomes 12 and 13 becomes 1.
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                Number(hour, count >= 2 ? 2 : 1);
                break;
            }
            case u'n':
                Number(parts_.minute, count >= 2 ? 2 : 1);
                break;
            case u's':
                Number(parts_.second, count >= 2 ? 2 : 1);
                break;
            case u'z':
                // zz pads to three digits just as zzz does, so 5 ms gives "005", while z alone
                // gives "5".
                Number(parts_.millisecond, count >= 2 ? 3 : 1);
                break;
            case u't':
                Append(count >= 2 ? settings_.LongTimeFormat : settings_.ShortTimeFormat, depth + 1);
                break;
            default:
                // Any other run, such as digits or unknown letters, is copied as it stands.
                out_ += format.mid(i - count, count);
                break;
            }
            // Only letters set it, so the separator in "hh:mm" leaves h as the last specifier.
            if (c.isLetter())
                last = letter;
        }
    }

    const FormatSettings& settings_;
    DateTimeParts parts_;
    int dayOfWeek_ = 0; // 0 Sunday .. 6 Saturday
    bool midnight_ = false;
    QString out_;
};

} // namespace

DateTimeParts DecodeScriptDateTime(double value)
{
    constexpr double kMillisecondsPerDay = 86'400'000;
    if (!std::isfinite(value))
        value = 0;
    DateTimeValue first = 0;
    DateTimeValue last = 0;
    TryEncodeDate(1, 1, 1, first);
    TryEncodeDate(9999, 12, 31, last);
    // The first and the last millisecond of the calendar (the first day counts back from its end).
    const double latest = (kMillisecondsPerDay - 1) / kMillisecondsPerDay;
    // Clamping to one millisecond short of a whole day beyond each end keeps every value within
    // years 1..9999 once the days are cut towards zero.
    value = std::clamp(value, first - latest, last + latest);
    // Whole milliseconds, rounded away from zero; the days are the whole part towards zero
    // and the time of day the rest, whatever the sign.
    const double scaled = value * kMillisecondsPerDay;
    // Adding or subtracting 0.5 before the truncating cast rounds half away from zero, so half a
    // millisecond in either direction becomes a whole one.
    const auto total = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
    const int64_t day = static_cast<int64_t>(kMillisecondsPerDay);
    const int64_t days = total / day;
    // Traced for -1.25: scaled is -108,000,000 ms, days truncates to -1, and the remainder of
    // 21,600,000 ms is 06:00, so the time counts forward even before the epoch.
    const int64_t ms = (total < 0 ? -total : total) % day;
    // Only the date of the decoded whole days is kept; the time fields are overwritten from ms
    // below.
    DateTimeParts parts = DecodeDateTime(static_cast<double>(days));
    parts.hour = static_cast<int>(ms / 3'600'000);
    parts.minute = static_cast<int>(ms / 60'000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

QString FormatDateTime(QStringView format, double value, const FormatSettings& settings)
{
    return DateWriter(value, settings).Write(format);
}
