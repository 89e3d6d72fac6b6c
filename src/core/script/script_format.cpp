// Format, FormatFloat, FormatDateTime and date arithmetic.
#include "core/script/script_format.h"

#include "core/script/script_error.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vellum::core::script {

namespace {

// Indexed by month minus one: "mmm" takes the short names and four or more "m" take the long ones.
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Indexed by DayOfWeek minus one, so Sunday comes first, matching DayOfWeek's 1 for Sunday.
const char *const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // Counts Jan and Feb as the last months of the year before, so a leap day falls at the end of
    // the shifted year. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    y -= m <= 2;
    // An era is 400 Gregorian years (400*365+97 = 146097 days); subtracting 399 first makes the
    // division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: (153*mp+2)/5 is the number of days before month mp of
    // that year, e.g. 0 for March and 31 for April.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: 0 gives 1970-01-01. The year is moved back up by one for Jan and
// Feb, because its cycle starts in March.
void CivilFromDays(std::int64_t z, int &year, int &month, int &day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The year of the era, 0..399, found by taking out the leap days counted in doe before
    // dividing by 365.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

constexpr std::int64_t kEpochOffset = 25569; // 1970-01-01 as days since 1899-12-30

void CheckDate(double date)
{
    // Rejects NaN, infinities and values past a fixed magnitude before any integer conversion, as
    // a script-catchable EConvertError.
    if (!std::isfinite(date) || std::fabs(date) > 2958466.0 + 693594.0)
        throw RuntimeFailure("Invalid date value", "EConvertError");
}

// The width is a minimum: Pad(7, 2) gives "07" and Pad(2024, 2) gives "2024".
std::string Pad(int v, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

} // namespace

bool IsLeapYear(std::int64_t y)
{
    // 2024 is a leap year, 1900 is not, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(std::int64_t year, std::int64_t month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0 days, so EncodeDate's day check fails for any day.
    if (month < 1 || month > 12)
        return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

double EncodeDate(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Only years 1..9999 are accepted; IncMonth and ParseDateTime depend on this to reject results
    // out of range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw RuntimeFailure("Invalid argument to date encode", "EConvertError");
    // 1970-01-01 gives 0 + 25569 = 25569.0; the whole part of a date value counts days.
    return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
}

double EncodeTime(std::int64_t hour, std::int64_t minute, std::int64_t second, std::int64_t ms)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0 ||
        ms > 999)
        throw RuntimeFailure("Invalid argument to time encode", "EConvertError");
    // The fraction of a day: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return (((hour * 60 + minute) * 60 + second) * 1000 + ms) / 86400000.0;
}

void DecodeDate(double date, int &year, int &month, int &day)
{
    CheckDate(date);
    // The 1e-9 nudge keeps a value a hair below a whole day, left by float arithmetic, from
    // decoding as the day before.
    CivilFromDays(static_cast<std::int64_t>(std::floor(date + 1e-9)) - kEpochOffset, year, month,
                  day);
}

void DecodeTime(double date, int &hour, int &minute, int &second, int &ms)
{
    CheckDate(date);
    // The fraction is taken as a distance from the truncated value, so a negative date gets the
    // time of day from the size of its fraction.
    double frac = std::fabs(date - std::trunc(date));
    auto total = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
    // Rounding can reach a full day; clamping gives 23:59:59.999 instead of hour 24.
    if (total >= 86400000)
        total = 86399999;
    ms = static_cast<int>(total % 1000);
    total /= 1000;
    second = static_cast<int>(total % 60);
    total /= 60;
    minute = static_cast<int>(total % 60);
    hour = static_cast<int>(total / 60);
}

int DayOfWeek(double date)
{
    CheckDate(date);
    // Day 0 gives ((0+7+6)%7)+1 = 7, day 1 gives 1 (Sunday). The +7 keeps negative remainders in
    // range: day -1 gives 6.
    const auto days = static_cast<std::int64_t>(std::floor(date));
    // 1899-12-30 was a Saturday (7).
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

double IncMonth(double date, std::int64_t months)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    // Months counted from year 0. For 2024-01-31 plus 1: total = 2024*12+1, so 2024, month 2, and
    // the day is cut to min(31, 29) = 29.
    std::int64_t total = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
    const std::int64_t ny = total / 12;
    const std::int64_t nm = total % 12 + 1;
    const int nd = std::min(d, DaysInMonth(ny, nm));
    // The time of day is added back after the day part is rebuilt.
    const double frac = date - std::floor(date);
    return EncodeDate(ny, nm, nd) + frac;
}

double NowValue()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r gives the local calendar fields; the milliseconds come from the same clock
    // reading, so they match its seconds.
    localtime_r(&t, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms);
}

// Decodes the value once, then reads the format in runs of one letter, ignoring case; each run is
// one token, e.g. "yyyy" is the four-digit year.
std::string FormatDateTimeText(const std::string &format, double date)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(date, y, mo, d);
    DecodeTime(date, h, mi, s, ms);
    std::string out;
    const std::size_t n = format.size();
    bool lastWasHour = false;
    std::string lowerFormat = format;
    for (char &c : lowerFormat)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // The flag is set once for the whole format, so hours before the marker are also 12-hour:
    // 13:05 with "h:nn am/pm" gives "1:05 PM".
    const bool twelveHour = lowerFormat.find("am/pm") != std::string::npos;
    const int hour12 = h % 12 == 0 ? 12 : h % 12;
    auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    for (std::size_t i = 0; i < n;) {
        const char c = format[i];
        const char u = upper(c);
        std::size_t run = 1;
        // Runs form for any repeated character, so "::" becomes one run that the default case
        // copies whole.
        while (i + run < n && upper(format[i + run]) == u)
            ++run;
        // Quoted text is copied without its quotes. An unclosed quote copies the rest, and i = end
        // + 1 then passes n and ends the loop.
        if (c == '\'' || c == '"') {
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string::npos ? n : close;
            out += format.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Only the exact spellings "am/pm" and "AM/PM" match; the output is always upper case.
        if (u == 'A' &&
            (format.compare(i, 5, "am/pm") == 0 || format.compare(i, 5, "AM/PM") == 0)) {
            out += h < 12 ? "AM" : "PM";
            i += 5;
            continue;
        }
        switch (u) {
        case 'Y':
            // For 2024, "y" and "yy" give "24", while three or more give "2024".
            out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
            break;
        case 'M':
            // One or two "m" right after an hour token mean minutes, since the flag survives
            // colons and spaces: "hh:mm" gives minutes, "dd/mm" gives the month.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? std::to_string(mi) : Pad(mi, 2);
            } else if (run == 1) {
                out += std::to_string(mo);
            } else if (run == 2) {
                out += Pad(mo, 2);
            } else if (run == 3) {
                out += kShortMonths[mo - 1];
            } else {
                out += kLongMonths[mo - 1];
            }
            break;
        // "ddd" and "dddd" are day names; five or more "d" give the whole date as yyyy-mm-dd.
        case 'D':
            if (run == 1)
                out += std::to_string(d);
            else if (run == 2)
                out += Pad(d, 2);
            else if (run == 3)
                out += kShortDays[DayOfWeek(date) - 1];
            else if (run == 4)
                out += kLongDays[DayOfWeek(date) - 1];
            else
                out += FormatDateTimeText("yyyy-mm-dd", date);
            break;
        case 'H':
            out += run == 1 ? std::to_string(twelveHour ? hour12 : h)
                            : Pad(twelveHour ? hour12 : h, 2);
            break;
        case 'N':
            out += run == 1 ? std::to_string(mi) : Pad(mi, 2);
            break;
        case 'S':
            out += run == 1 ? std::to_string(s) : Pad(s, 2);
            break;
        // Milliseconds: "zzz" pads to three digits, "z" and "zz" do not.
        case 'Z':
            out += run >= 3 ? Pad(ms, 3) : std::to_string(ms);
            break;
        case 'C':
            // "c" gives the date, plus the time only when it is not midnight (milliseconds are not
            // checked).
            out += FormatDateTimeText("yyyy-mm-dd", date);
            if (h || mi || s)
                out += " " + FormatDateTimeText("hh:nn:ss", date);
            break;
        case 'T':
            // "t" is the short time hh:nn; two or more give hh:nn:ss.
            out += FormatDateTimeText(run == 1 ? "hh:nn" : "hh:nn:ss", date);
            break;
        case '/':
            // Each "/" becomes "-", so the date separator is always a hyphen.
            out += std::string(run, '-');
            break;
        default:
            out += format.substr(i, run);
        }
        // Only colons and spaces keep the hour flag, so "hh-mm" reads the "mm" as a month.
        if (u == 'H')
            lastWasHour = true;
        else if (u != ':' && u != ' ')
            lastWasHour = false;
        i += run;
    }
    return out;
}

// Reads a date, a time, or both, and throws EConvertError naming the kind that was wanted.
double ParseDateTime(const std::string &text, bool wantDate, bool wantTime)
{
    std::vector<std::int64_t> nums;
    std::vector<int> widths;
    std::size_t i = 0;
    const std::size_t n = text.size();
    double result = 0;
    // Typed as returning double so that "return fail();" fits this function; it always throws.
    auto fail = [&]() -> double {
        throw RuntimeFailure(
            "'" + text + "' is not a valid " +
                std::string(wantDate && wantTime ? "date and time" : (wantDate ? "date" : "time")),
            "EConvertError");
    };
    // Skips leading spaces, then reads up to maxCount numbers joined by single separators from
    // seps, mixed freely. A number stops at nine digits, so a longer run leaves digits unread and
    // the end check fails. No separator is taken after the last wanted number.
    auto readNumbers = [&](const std::string &seps, std::size_t maxCount) {
        nums.clear();
        widths.clear();
        while (i < n && text[i] == ' ')
            ++i;
        while (i < n && nums.size() < maxCount) {
            std::size_t j = i;
            std::int64_t v = 0;
            while (j < n && text[j] >= '0' && text[j] <= '9' && j - i < 9)
                v = v * 10 + (text[j++] - '0');
            if (j == i)
                break;
            nums.push_back(v);
            widths.push_back(static_cast<int>(j - i));
            i = j;
            if (i < n && seps.find(text[i]) != std::string::npos && nums.size() < maxCount)
                ++i;
            else
                break;
        }
    };
    if (wantDate) {
        readNumbers("-./", 3);
        // A date needs exactly three numbers.
        if (nums.size() != 3)
            return fail();
        try {
            // A four-digit first number means year-month-day; otherwise day-month-year, with years
            // below 100 moved by 2000: "31/12/24" gives 2024-12-31.
            if (widths[0] == 4)
                result = EncodeDate(nums[0], nums[1], nums[2]);
            else
                result = EncodeDate(nums[2] < 100 ? nums[2] + 2000 : nums[2], nums[1], nums[0]);
        } catch (const RuntimeFailure &) {
            return fail();
        }
    }
    // After a date, a time is read only if text is left; readNumbers skips the spaces between
    // them.
    if (wantTime || (wantDate && i < n)) {
        readNumbers(":", 3);
        if (nums.empty()) {
            // With a date, leftover text that is not a number is left for the end check to reject.
            if (wantTime && !wantDate)
                return fail();
        } else {
            // A time alone needs at least hours and minutes. After a date, one number is an hour:
            // "2024-01-05 9" gives 09:00. Seconds default to 0, and milliseconds are always 0.
            if (nums.size() < 2 && !wantDate)
                return fail();
            try {
                result += EncodeTime(nums[0], nums.size() > 1 ? nums[1] : 0,
                                     nums.size() > 2 ? nums[2] : 0, 0);
            } catch (const RuntimeFailure &) {
                return fail();
            }
        }
    }
    // Trailing spaces are allowed; any other leftover, e.g. "10:30pm", fails.
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return fail();
    return result;
}

// Puts a comma after each digit that has a multiple of three digits after it: "1234567" gives
// "1,234,567". It expects digits only, with no sign.
static std::string GroupThousands(const std::string &digits)
{
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[i];
        if ((n - i - 1) % 3 == 0 && i + 1 < n)
            out += ',';
    }
    return out;
}

std::string FormatFloatText(const std::string &format, double value)
{
    // Sections "pos;neg;zero"; digits by '0' (always) and '#' (when needed), ',' groups thousands,
    // 'E+00' scientific; other characters are copied.
    std::string fmt = format;
    const std::size_t semi = fmt.find(';');
    // The zero section is used only if it is non-empty. A negative value is formatted with its
    // magnitude in the neg section, so that section supplies its own sign text: "0;(0)" with -5
    // gives "(5)". An empty neg section falls back to pos.
    if (semi != std::string::npos) {
        const std::string pos = fmt.substr(0, semi);
        std::string rest = fmt.substr(semi + 1);
        const std::size_t semi2 = rest.find(';');
        const std::string neg = rest.substr(0, semi2);
        const std::string zero = semi2 == std::string::npos ? "" : rest.substr(semi2 + 1);
        if (value == 0 && !zero.empty())
            return FormatFloatText(zero, value);
        if (value < 0 && !neg.empty())
            return FormatFloatText(neg, -value);
        fmt = pos;
    }
    if (fmt.empty())
        return FloatToText(value);
    const std::size_t dot = fmt.find('.');
    const std::string intPart = fmt.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? "" : fmt.substr(dot + 1);
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool thousands = false, sci = false;
    // Each '0' in the integer part sets a minimum digit; '#' adds none; any ',' turns on grouping.
    for (char c : intPart) {
        if (c == '0')
            ++minInt;
        if (c == ',')
            thousands = true;
    }
    // The fraction is scanned only up to the exponent marker.
    for (char c : fracPart) {
        if (c == 'E' || c == 'e') {
            sci = true;
            break;
        }
        if (c == '0') {
            ++minFrac;
            ++maxFrac;
        } else if (c == '#') {
            ++maxFrac;
        }
    }
    // Scientific output uses maxFrac digits after the point and applies no prefix, suffix or
    // grouping: "0.00E+00" with 1234.5 gives "1.23E+03".
    if (sci) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*E", maxFrac, value);
        return buf;
    }
    char buf[400];
    // The magnitude is printed; the sign is added at the end.
    std::snprintf(buf, sizeof buf, "%.*f", maxFrac, std::fabs(value));
    std::string num = buf;
    std::string ip = num.substr(0, num.find('.'));
    std::string fp = num.find('.') == std::string::npos ? "" : num.substr(num.find('.') + 1);
    // Zeros are trimmed only past the '0' places: "0.00#" with 1.5 prints "1.500", which becomes
    // "1.50".
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0')
        fp.pop_back();
    // With no '0' in the integer part, a lone zero is dropped: "#.##" with 0.5 gives ".5".
    if (ip == "0" && minInt == 0)
        ip.clear();
    while (static_cast<int>(ip.size()) < minInt)
        ip.insert(ip.begin(), '0');
    if (thousands)
        ip = GroupThousands(ip);
    // Literal text before and after the digits.
    std::string prefix, suffix;
    // Literal text before the first and after the last digit place, with commas, dots and quotes
    // removed: "$#,##0.00" with 1234.5 gives "$1,234.50".
    std::size_t first = fmt.find_first_of("0#");
    std::size_t last = fmt.find_last_of("0#");
    if (first != std::string::npos) {
        prefix = fmt.substr(0, first);
        suffix = fmt.substr(last + 1);
        for (std::string *s : {&prefix, &suffix}) {
            std::string clean;
            for (char c : *s)
                if (c != ',' && c != '.' && c != '"' && c != '\'')
                    clean += c;
            *s = clean;
        }
    }
    std::string out = ip;
    if (!fp.empty())
        out += "." + fp;
    // If every digit was dropped, e.g. "#" with 0, the output is "0".
    if (out.empty())
        out = "0";
    // A minus sign is added only if a nonzero digit is left, so -0.001 with "0.00" gives "0.00".
    // The sign goes before the prefix: "-$5.00".
    const bool negative = value < 0 && out.find_first_not_of("0.,") != std::string::npos;
    return (negative ? "-" : "") + prefix + out + suffix;
}

// Copies the text and formats each % spec with the next argument. A malformed spec, a missing
// argument or a wrong kind throws EConvertError.
std::string FormatText(const std::string &format, const std::vector<Value> &args)
{
    std::string out;
    std::size_t argIndex = 0;
    const std::size_t n = format.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (++i >= n)
            throw RuntimeFailure("Format '" + format + "' invalid or incompatible with argument",
                                 "EConvertError");
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // Digits are capped at 1000; '*' takes the next argument as the number, capped the same
        // way.
        auto readNumber = [&](int &v) {
            bool any = false;
            v = 0;
            if (i < n && format[i] == '*') {
                if (argIndex >= args.size())
                    throw RuntimeFailure("Format '" + format +
                                             "' invalid or incompatible with argument",
                                         "EConvertError");
                v = static_cast<int>(std::min<std::int64_t>(ToInt(args[argIndex++]), 1000));
                ++i;
                return true;
            }
            while (i < n && format[i] >= '0' && format[i] <= '9') {
                v = std::min(v * 10 + (format[i] - '0'), 1000);
                ++i;
                any = true;
            }
            return any;
        };
        int width = -1, prec = -1, num = 0;
        bool left = false;
        const std::size_t save = i;
        // "%1:s" sets the argument index to 1, and later specs go on from 2; without ':' the
        // position goes back, so the digits are read as the width.
        if (readNumber(num) && i < n && format[i] == ':') {
            argIndex = static_cast<std::size_t>(num);
            ++i;
        } else {
            i = save;
        }
        if (i < n && format[i] == '-') {
            left = true;
            ++i;
        }
        if (readNumber(num))
            width = num;
        // A '.' with no digits after it gives precision 0.
        if (i < n && format[i] == '.') {
            ++i;
            readNumber(num);
            prec = num;
        }
        if (i >= n)
            throw RuntimeFailure("Format '" + format + "' invalid or incompatible with argument",
                                 "EConvertError");
        const char type =
            static_cast<char>(format[i] >= 'A' && format[i] <= 'Z' ? format[i] + 32 : format[i]);
        if (argIndex >= args.size())
            throw RuntimeFailure("Format '" + format + "' invalid or incompatible with argument",
                                 "EConvertError");
        // The argument is dereferenced first, so its kind checks see the value it refers to.
        const Value &v = args[argIndex++].Deref();
        std::string piece;
        char buf[512];
        auto incompatible = [&]() {
            throw RuntimeFailure("Format '" + format + "' invalid or incompatible with argument",
                                 "EConvertError");
        };
        switch (type) {
        case 'd':
        // Int or Bool only. Precision is the minimum digit count, capped at 100, with zeros after
        // the sign: -42 with "%.5d" gives "-00042".
        case 'u': {
            if (v.kind != ValueKind::Int && v.kind != ValueKind::Bool)
                incompatible();
            std::int64_t x = v.i;
            // With 'u', a negative value is read as a 32-bit unsigned number: -1 gives 4294967295.
            if (type == 'u' && x < 0)
                x = static_cast<std::int64_t>(static_cast<std::uint32_t>(x));
            std::snprintf(buf, sizeof buf, "%0*lld", prec > 0 ? std::min(prec, 100) : 1,
                          static_cast<long long>(x < 0 ? -x : x));
            piece = (x < 0 ? "-" : "") + std::string(buf);
            break;
        }
        case 'x':
            if (v.kind != ValueKind::Int)
                incompatible();
            // All 64 bits are printed as upper-case hex, so -1 gives sixteen 'F' digits.
            std::snprintf(buf, sizeof buf, "%0*llX", prec > 0 ? std::min(prec, 100) : 1,
                          static_cast<unsigned long long>(v.i));
            piece = buf;
            break;
        case 'f':
        case 'n':
        case 'm':
        case 'e':
        case 'g': {
            if (v.kind != ValueKind::Int && v.kind != ValueKind::Float)
                incompatible();
            const double x = ToFloat(v);
            // Without a precision, "f", "n" and "m" show 2 decimals, and "e" and "g" use 15.
            const int p =
                prec < 0 ? (type == 'g' ? 15 : (type == 'e' ? 15 : 2)) : std::min(prec, 100);
            if (type == 'e') {
                // For "e" the precision counts significant digits, one before the point: 1234.5
                // with "%.2e" gives "1.2E+003".
                std::snprintf(buf, sizeof buf, "%.*E", p > 0 ? p - 1 : 0, x);
                piece = buf;
                const std::size_t e = piece.find('E');
                if (e != std::string::npos && piece.size() - e == 4) // E+04 -> E+004
                    piece.insert(e + 2, "0");
            } else if (type == 'g') {
                std::snprintf(buf, sizeof buf, "%.*G", p, x);
                piece = buf;
            } else {
                std::snprintf(buf, sizeof buf, "%.*f", p, std::fabs(x));
                std::string digits = buf;
                // "n" and "m" both group thousands here, with no currency text: 1234567.891 with
                // "%m" gives "1,234,567.89".
                if (type == 'n' || type == 'm') {
                    const std::size_t dot = digits.find('.');
                    digits = GroupThousands(digits.substr(0, dot)) +
                             (dot == std::string::npos ? "" : digits.substr(dot));
                }
                // A minus sign is added only if a nonzero digit is printed: -0.001 with "%f" gives
                // "0.00".
                piece = (x < 0 && digits.find_first_not_of("0.,") != std::string::npos ? "-" : "") +
                        digits;
            }
            break;
        }
        case 's':
            // Objects and arrays are rejected; other kinds go through ToStr, and precision cuts
            // the text: "%.3s" with "abcdef" gives "abc".
            if (v.kind == ValueKind::Object || v.kind == ValueKind::Array)
                incompatible();
            piece = ToStr(v);
            if (prec >= 0 && static_cast<std::size_t>(prec) < piece.size())
                piece.resize(static_cast<std::size_t>(prec));
            break;
        default:
            incompatible();
        }
        // Width pads with spaces by byte count: "%5d" with 42 gives "   42", and "%-5d" gives "42
        // ".
        if (width > 0 && static_cast<int>(piece.size()) < width)
            piece = left ? piece + std::string(static_cast<std::size_t>(width) - piece.size(), ' ')
                         : std::string(static_cast<std::size_t>(width) - piece.size(), ' ') + piece;
        out += piece;
    }
    return out;
}

} // namespace vellum::core::script
