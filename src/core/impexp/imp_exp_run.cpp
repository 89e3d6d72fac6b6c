// The conversion run: validation, the walk's handlers, value computation and storing, the log.
#include "core/impexp/imp_exp_run.h"

#include "core/abort.h"
#include "core/datasources/dataset_helpers.h"
#include "core/error.h"
#include "core/file_names.h"
#include "core/impexp/plugin_arguments.h"
#include "core/program_dir.h"
#include "core/string_helpers.h"
#include "engine/date_time.h"
#include "engine/file_io.h"
#include "engine/text/delimited_text_dataset.h"
#include "engine/unicode.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace vellum::core {

using engine::Field;
using engine::FieldType;
using engine::Value;

namespace {

// Returns the identifier of the type's ordinal without a leading "ft" when it has one, so an
// identifier "ftFloat" gives "Float"; any other identifier comes back whole. Only the type warning
// in Validate shows this text.
std::string TypeName(FieldType type)
{
    std::string_view id = engine::FieldTypeIdentifier(engine::FieldTypeOrdinal(type));
    return std::string(id.substr(0, 2) == "ft" ? id.substr(2) : id);
}

// These five types are the ones whose character change in OnAssignValue reads and writes the field
// through AsString and SetAsString instead of its edit text.
bool IsBlobLike(FieldType t)
{
    return t == FieldType::ftBlob || t == FieldType::ftMemo || t == FieldType::ftGraphic ||
           t == FieldType::ftFmtMemo || t == FieldType::ftTypedBinary;
}

// The letters a field of this type accepts as value type (source) or assignment (destination).
std::string AcceptedLetters(FieldType t)
{
    // Validate searches this string for the row's first letter. A type not listed gives an empty
    // string, so every letter fails for it and the row draws the type warning.
    switch (t) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
        return "ts";
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftBCD:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        return "ift";
    case FieldType::ftBoolean:
        return "btsi";
    case FieldType::ftFloat:
        return "fit";
    case FieldType::ftCurrency:
        return "fict";
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
        return "dt";
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftTypedBinary:
        return "s";
    default:
        return "";
    }
}

// Only ASCII capitals are lowered, so "Float" and "float" both give 'f'. An empty text gives '\0',
// which Validate rejects and which each letter switch treats as no letter.
char FirstLetter(const std::string &text)
{
    if (text.empty()) {
        return '\0';
    }
    char c = text[0];
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// 24 characters hold any 64-bit value with its sign, since the longest, the minimum, takes 20.
void AppendNumber(std::string &out, std::int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// v in decimal, with zeros in front up to width characters (the sign counts as one).
void AppendPadded(std::string &out, int v, int width)
{
    // The digits come first and the zeros go in front of them. v 7 with width 2 gives "07", and v
    // 2024 with width 4 stays "2024"; a longer number is never cut.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    const auto n = static_cast<int>(r.ptr - buf);
    if (n < width) {
        out.append(static_cast<std::size_t>(width - n), '0');
    }
    out.append(buf, r.ptr);
}

// SetMacroVariables uses this to choose between writing the variables as one text or overwriting
// the existing lines in place.
bool HasLineBreak(const std::string &text)
{
    return text.find('\r') != std::string::npos || text.find('\n') != std::string::npos;
}

// The text of a line of the macro variables up to its first "=" (all of it when none) and
// the value after it (up to a second "=", as the variables are read back).
void SplitVariable(std::string_view line, std::string_view &name, std::string_view &rawValue)
{
    // "sAge=42" gives the name "sAge" and the raw value "42". A line without "=" is all name with
    // an empty value, as substr(0, npos) takes the whole line.
    const std::size_t eq = line.find('=');
    name = line.substr(0, eq);
    rawValue = {};
    if (eq != std::string_view::npos) {
        const std::string_view rest = line.substr(eq + 1);
        rawValue = rest.substr(0, rest.find('='));
    }
}

// localtime_r is the POSIX reentrant form. The 19 characters of "YYYY-MM-DD HH:MM:SS" fit the
// buffer, and the constructor installs this as the default for Now, which stamps the log lines.
std::string NowText()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Rounds to the nearest integer, halves to the even one.
std::int32_t RoundEven(double v)
{
    // Under the default round-to-nearest mode 2.5 gives 2 and 3.5 gives 4. A NaN fails both
    // comparisons, so it throws the range error as well.
    double r = std::nearbyint(v); // the default rounding mode rounds halves to even
    if (!(r >= INT32_MIN && r <= INT32_MAX)) {
        throw Error("Value out of range for an integer");
    }
    return static_cast<std::int32_t>(r);
}

} // namespace

// Writes a field's current value in the macro variable form. Types TypeLetter marks 's' are quoted
// text, integers and floats are bare, a boolean is 1 or 0, and a date or time is quoted
// "yyyy/mm/dd hh:mm:ss.zzz", or the date or time part alone for ftDate and ftTime.
void AppendFieldVariable(std::string &out, const Field &field)
{
    const FieldType t = field.DataType();
    // A text value is written as stored; any other kind goes through the field's edit text. No
    // characters inside are changed.
    auto quotedText = [&] {
        out += '"';
        const Value &v = field.GetValue();
        if (v.kind() == engine::ValueKind::Text) {
            out += v.textValue();
        } else {
            out += field.EditText();
        }
        out += '"';
    };
    if (TypeLetter(t) == 's') {
        quotedText();
        return;
    }
    switch (t) {
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftBCD:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        // All integer kinds, ftBCD included, go through AsLargeInt, so 64-bit values keep their
        // full width in the variable.
        AppendNumber(out, field.AsLargeInt());
        break;
    case FieldType::ftBoolean:
        out += field.AsBoolean() ? "1" : "0";
        break;
    case FieldType::ftFloat:
        Value::Float(field.AsFloat()).AppendText(out);
        break;
    case FieldType::ftCurrency:
        Value::Money(field.AsCurrency()).AppendText(out);
        break;
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime: {
        // Each part is zero-padded to a fixed width, so month 3 becomes "03" and millisecond 45
        // becomes "045". The separator space appears only for ftDateTime, where both parts are
        // present.
        const engine::DateParts p = engine::DecodeDateTime(field.AsDateTime());
        out += '"';
        if (t != FieldType::ftTime) {
            AppendPadded(out, p.year, 4);
            out += '/';
            AppendPadded(out, p.month, 2);
            out += '/';
            AppendPadded(out, p.day, 2);
        }
        if (t == FieldType::ftDateTime) {
            out += ' ';
        }
        if (t != FieldType::ftDate) {
            AppendPadded(out, p.hour, 2);
            out += ':';
            AppendPadded(out, p.minute, 2);
            out += ':';
            AppendPadded(out, p.second, 2);
            out += '.';
            AppendPadded(out, p.millisecond, 3);
        }
        out += '"';
        break;
    }
    // Any type not listed above is also written as quoted text.
    default:
        quotedText();
        break;
    }
}

// The same as AppendFieldVariable, but into a fresh string.
std::string FormatFieldVariable(const Field &field)
{
    std::string out;
    AppendFieldVariable(out, field);
    return out;
}

// Every line ends in CRLF, the last one too; colour and style are dropped.
std::string LogPlainText(const std::vector<LogLine> &log)
{
    std::string out;
    for (const LogLine &l : log) {
        out += l.text + "\r\n";
    }
    return out;
}

// Builds an RTF document. The colour table lists each distinct colour once, in the order first
// met, and each line selects its colour, bold and italic before its text.
std::string LogRichText(const std::vector<LogLine> &log)
{
    std::vector<std::uint32_t> colours;
    for (const LogLine &l : log) {
        if (std::find(colours.begin(), colours.end(), l.colour) == colours.end()) {
            colours.push_back(l.colour);
        }
    }
    // This is a fixed header: code page 1252, a single Arial font, and an empty first colour table
    // entry. The "\fs16" after it sets 8-point text, since RTF sizes are half-points.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                      "{\\colortbl ;";
    // Each colour is read as 0xRRGGBB, so 0x0000FF writes \red0\green0\blue255.
    for (std::uint32_t c : colours) {
        out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" +
               std::to_string((c >> 8) & 0xFF) + "\\blue" + std::to_string(c & 0xFF) + ";";
    }
    out += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs16\r\n";
    for (const LogLine &l : log) {
        // The colour is always found, because the table was built from the same log. The index is
        // shifted by one because entry 0 is the empty automatic colour.
        std::size_t index = std::find(colours.begin(), colours.end(), l.colour) - colours.begin();
        // Bold and italic are switched on or off explicitly on every line, because RTF formatting
        // carries over from the line before.
        out += "\\cf" + std::to_string(index + 1) + (l.bold ? "\\b" : "\\b0") +
               (l.italic ? "\\i" : "\\i0") + " ";
        std::size_t pos = 0;
        while (pos < l.text.size()) {
            char32_t cp = engine::NextCodePoint(l.text, pos);
            // Backslash and braces are RTF syntax, so they are escaped with a backslash.
            if (cp == '\\' || cp == '{' || cp == '}') {
                out += '\\';
                out += static_cast<char>(cp);
            } else if (cp >= 0x20 && cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp == '\t') {
                out += "\\tab ";
            } else if (cp >= 0x80) {
                // Characters outside ASCII as signed 16-bit code units with a "?" fallback.
                auto unit = [&out](std::uint32_t u) {
                    out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + "?";
                };
                if (cp >= 0x10000) {
                    std::uint32_t v = cp - 0x10000;
                    unit(0xD800 + (v >> 10));
                    unit(0xDC00 + (v & 0x3FF));
                } else {
                    unit(cp);
                }
            }
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

// Writes the log to a new randomly named file in the "Log" temporary subfolder and returns its
// path. Only the exact extension "rtf" selects RTF; anything else gives plain text.
// create_directories does nothing when the folder exists and throws when it cannot be made.
std::string SaveLog(const std::vector<LogLine> &log, const std::string &extension)
{
    std::string folder = TempSubDir("Log");
    std::filesystem::create_directories(folder);
    std::string path = RandomFileName(folder, "." + extension);
    engine::WriteFileAtomically(path, extension == "rtf" ? LogRichText(log) : LogPlainText(log));
    return path;
}

// Points the interpreter at this run's calculator and stop check, and sets Now to the local clock.
// Source and destination may be null here; Start refuses to run then.
ImpExpRun::ImpExpRun(ImpExpProject &project, engine::Dataset *source, engine::Dataset *destination,
                     Interaction &interaction)
    : m_project(project), m_source(source), m_dest(destination), m_interaction(interaction)
{
    m_interpreter.Calcul = &m_calcul;
    m_interpreter.KeepRunning = [this] { return KeepRunning(); };
    Now = NowText;
}

// The interpreter and the script runner poll this. OnBusy runs first, so anything that sets the
// stop flag from there takes effect on this very call.
bool ImpExpRun::KeepRunning()
{
    if (OnBusy)
        OnBusy();
    return !m_stopFlag;
}

// Clears the interpreter's pointer to m_calcul, so the interpreter keeps no pointer to this run's
// calculator once the run is destroyed.
ImpExpRun::~ImpExpRun()
{
    m_interpreter.Calcul = nullptr;
}

void ImpExpRun::AddLog(std::string text, std::uint32_t colour, bool bold, bool italic)
{
    m_log.push_back(LogLine{std::move(text), colour, bold, italic});
}

// Checks the rows in order and stops at the first error shown, returning false. A type mismatch is
// only a warning and lets the run go on. Duplicate destinations are found by comparing each row,
// ignoring case, with every row before it, so when rows 1 and 3 share a destination the message
// names row 3.
bool ImpExpRun::Validate()
{
    const std::vector<ConvRow> &rows = m_project.Rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const ConvRow &row = rows[r];
        const int rowNo = static_cast<int>(r) + 1;
        for (std::size_t e = 0; e < r; ++e) {
            if (engine::EqualsNoCase(rows[e].destination, row.destination)) {
                m_interaction.ShowError("Find a repeated field: " + row.destination +
                                        ", row: " + std::to_string(rowNo));
                return false;
            }
        }
        // Kind "0" copies a source field. Its value letter must suit the source type and its
        // assign letter the destination type.
        if (row.kind == "0") {
            Field &src = m_source->FieldByName(row.source);
            Field &dst = m_dest->FieldByName(row.destination);
            // For an ftInteger source the accepted letters are "ift", so a value letter "Float"
            // passes and "Date" fails. An empty letter gives '\0', which the second test rejects.
            bool srcOk = AcceptedLetters(src.DataType()).find(FirstLetter(row.valueLetter)) !=
                             std::string::npos &&
                         FirstLetter(row.valueLetter) != '\0';
            bool dstOk = AcceptedLetters(dst.DataType()).find(FirstLetter(row.assignLetter)) !=
                             std::string::npos &&
                         FirstLetter(row.assignLetter) != '\0';
            if (!srcOk || !dstOk) {
                // The side that passed is left blank in the message, so only the failing field and
                // its type show.
                m_interaction.ShowWarning(
                    "Fields data type may be any conversion problem!\r\n\r\nSource field: " +
                    (srcOk ? "" : src.FieldName()) +
                    ", Data type: " + (srcOk ? "" : TypeName(src.DataType())) +
                    "\r\nDest. field: " + (dstOk ? "" : dst.FieldName()) +
                    ", Data type: " + (dstOk ? "" : TypeName(dst.DataType())));
            }
        } else if (row.kind == "3") {
            // A plugin row's source holds the library file on its first line and the function name
            // on its second. RunPlugin passes a third line, when present, as arguments.
            std::vector<std::string> lines = SplitLines(row.source);
            std::string file = lines.empty() ? "" : lines[0];
            if (IsBlank(file) || !std::filesystem::is_regular_file(file)) {
                m_interaction.ShowError("Invalid dll file name!");
                return false;
            }
            // The function name must match an exported name exactly; the comparison keeps case.
            std::vector<std::string> names = ListDllFunctions(file);
            if (lines.size() < 2 ||
                std::find(names.begin(), names.end(), lines[1]) == names.end()) {
                m_interaction.ShowError("Invalid dll function name!");
                return false;
            }
        } else if (row.kind == "4" && ScriptRunner == nullptr) {
            m_interaction.ShowError("Row " + std::to_string(rowNo) +
                                    " is a Pascal script row, and this program has no Pascal "
                                    "script engine: the conversion cannot run.");
            return false;
        }
    }
    return true;
}

bool ImpExpRun::Start()
{
    if (m_source == nullptr || m_dest == nullptr) {
        return false;
    }
    try {
        // ReadBoolTypes fills m_rec with the configured true and false values for each kind, which
        // StoreValue, KeyValue and TextToValue use later. The error is shown, then rethrown to the
        // caller.
        m_project.ReadBoolTypes(m_rec);
    } catch (const std::exception &) {
        m_interaction.ShowError("Please fill right the bool types!");
        throw;
    }
    // The stop flag is reset before the walk, so a stop from an earlier run does not end this one
    // at once.
    m_stopFlag = false;
    m_interpreter.RoundLimit = Limits.maxLoopRounds;
    if (OnStatus) {
        OnStatus("Valid the conversion values...");
    }
    // A pending edit or insert on the destination is cancelled, so the walk starts from browse
    // state and unsaved changes are dropped.
    if (m_dest->Active() && (m_dest->State() == engine::DatasetState::Edit ||
                             m_dest->State() == engine::DatasetState::Insert)) {
        m_dest->Cancel();
    }
    if (!Validate()) {
        return false;
    }
    // ConfirmLibrary is asked once for each distinct library file, in row order; the first refusal
    // cancels the run before anything is copied.
    if (ConfirmLibrary) {
        std::vector<std::string> asked;
        for (const ConvRow &row : m_project.Rows) {
            if (row.kind != "3") {
                continue;
            }
            const std::vector<std::string> lines = SplitLines(row.source);
            const std::string file = lines.empty() ? "" : lines[0];
            if (std::find(asked.begin(), asked.end(), file) != asked.end()) {
                continue;
            }
            asked.push_back(file);
            if (!ConfirmLibrary(file)) {
                return false;
            }
        }
    }
    // The user's refusal also returns false. True means the walk ran, though single records may
    // have failed; exceptions from Walk propagate.
    if (!m_interaction.Confirm("The validate is done!\r\nRun the conversion routine?")) {
        return false;
    }
    if (OnStatus) {
        OnStatus("Make it to progress copy ...");
    }
    Walk();
    return true;
}

// Commit runs whether Start ran the walk or returned false on a refusal. An exception from Start
// skips Commit and leaves the transaction to its destructor.
bool ImpExpRun::StartInTransaction()
{
    if (m_dest == nullptr) {
        return Start();
    }
    DatasetTransaction transaction(*m_dest);
    const bool ran = Start();
    transaction.Commit();
    return ran;
}

void ImpExpRun::Walk()
{
    TRecCopyDataSet copy;
    copy.SourceDataSet = m_source;
    copy.DestinationDataSet = m_dest;
    const CompValues &opt = m_project.Options;
    // A mode outside 0..3 keeps the copier's own default batch mode.
    if (opt.mode >= 0 && opt.mode <= 3) {
        copy.BatchMode = static_cast<TRCopyBatchMode>(opt.mode);
    }
    copy.DeleteAfterCopy = opt.moveData;
    copy.ActionStrings.KeyNames = m_project.DestKeyNames(*m_dest);
    for (std::size_t r = 0; r < m_project.Rows.size(); ++r) {
        const ConvRow &row = m_project.Rows[r];
        copy.ActionStrings.FieldNames.push_back(row.destination);
        // Each entry carries the 1-based row number, the row kind and the destination, so row
        // index 1 of kind "2" to "Total" gives "\"2#2|Total". The assign handlers get an entry
        // back and hand it to ComputeValue.
        copy.ActionStrings.ConvertNames.push_back("\"" + std::to_string(r + 1) + "#" + row.kind +
                                                  "|" + row.destination);
    }
    if (OnStatus) {
        OnStatus("Progress batch moving...");
    }
    // Counters, loaded libraries and the script state are reset for each walk, so a second Walk
    // loads plugins afresh and begins the script engine again.
    m_failedRecords = 0;
    m_walkErrors = 0;
    m_processed = 0;
    m_libraries.clear();
    m_scriptStarted = false;
    // A Pascal script row may read the destination's records, so the walk then appends them
    // one by one where the script sees them at once.
    copy.BulkAppend = std::none_of(m_project.Rows.begin(), m_project.Rows.end(),
                                   [](const ConvRow &row) { return row.kind == "4"; });
    // Source fields are looked up once per row for kind "0"; a null entry makes ComputeValue fall
    // back to FieldByName.
    m_rowSources.assign(m_project.Rows.size(), nullptr);
    for (std::size_t r = 0; r < m_project.Rows.size(); ++r) {
        if (m_project.Rows[r].kind == "0") {
            m_rowSources[r] = m_source->FindField(m_project.Rows[r].source);
        }
    }
    // An empty name list never matches the count SetMacroVariables expects, which is at least one,
    // so the first macro row rebuilds the names.
    m_varNames.clear();

    // The log is cleared here, so it holds only this walk. With a record interval the source skips
    // fromRec - 1 records, so fromRec 10 calls MoveBy(9).
    copy.OnStartCopy = [&] {
        m_log.clear();
        if (opt.recordInterval && opt.fromRec > 1) {
            m_source->MoveBy(opt.fromRec - 1);
        }
        AddLog("Batch moving started: " + Now(), kLogBlue, true, false);
        AddLog("", kLogBlue, true, false);
        AddLog("", kLogBlue, true, false);
    };
    // Codes 2 and below log an empty red line; codes 3 and above log their text and count as walk
    // errors.
    copy.OnError = [&](int code, const std::string &text) {
        AddLog(code <= 2 ? "" : text, kLogRed, true, false);
        if (code >= 3) {
            ++m_walkErrors;
        }
    };
    // Marking the exception handled lets the copier go on with the next record; the failure is
    // counted and its message logged in italic.
    copy.OnException = [&](const std::exception &e, bool &handled) {
        handled = true;
        ++m_failedRecords;
        AddLog(e.what(), kLogRed, false, true);
    };
    // With a record interval, progress is relative to selRecCount, and the walk stops when
    // position reaches it: n 200 at position 50 gives 25 percent. Without one it is relative to
    // max. A negative selRecCount counts as 0 and gives 0 percent.
    copy.OnProgress = [&](std::uint32_t max, std::uint32_t position, bool &stop) {
        m_processed = position;
        if (m_stopFlag) {
            AddLog("", kLogRed, true, true);
            AddLog("User stop the conversion! " + Now(), kLogRed, true, true);
            stop = true;
        }
        int percent = 0;
        if (opt.recordInterval) {
            const auto n = static_cast<std::uint32_t>(std::max(opt.selRecCount, 0));
            if (n >= position && n > 0) {
                percent = static_cast<int>(std::lround(100.0 * position / n));
            }
            if (position == n) {
                stop = true;
            }
        } else if (max > 0) {
            percent = static_cast<int>(std::lround(100.0 * position / max));
        }
        if (OnProgress) {
            OnProgress(percent);
        }
    };
    // The script engine is ended here only if a script row began it, and m_scriptStarted is
    // cleared, so the exception path in Walk does not end it again.
    copy.OnEndCopy = [&] {
        if (m_scriptStarted && ScriptRunner != nullptr) {
            ScriptRunner->End();
            m_scriptStarted = false;
        }
        AddLog("", kLogBlue, true, false);
        AddLog("Batch moving ended: " + Now(), kLogBlue, true, false);
    };
    // The handler always claims the assignment. When ComputeValue yields nothing the field is left
    // as it is, and otherwise the value is stored by the assign letter. The character table is
    // then applied to what the field now holds.
    copy.OnAssignValue = [&](const std::string &entry, Field &field, bool &handled) {
        handled = true;
        const ConvRow *row = nullptr;
        if (!ComputeValue(entry, row)) {
            return;
        }
        StoreValue(FirstLetter(row->assignLetter), field);
        if (!IsBlank(row->charChange)) {
            if (IsBlobLike(field.DataType())) {
                field.SetAsString(CharChange(field.AsString(), row->charChange));
            } else {
                field.SetEditText(CharChange(field.EditText(), row->charChange));
            }
        }
    };
    // This works like OnAssignValue, but builds a Value for the key instead of setting a field. A
    // character change turns the key into text.
    copy.OnAssignKeyFieldValue = [&](const std::string &entry, Value &key, bool &handled) {
        handled = true;
        const ConvRow *row = nullptr;
        if (!ComputeValue(entry, row)) {
            return;
        }
        key = KeyValue(FirstLetter(row->assignLetter));
        if (!IsBlank(row->charChange)) {
            key = Value::Str(CharChange(key.ToText(), row->charChange));
        }
    };

    // EndBatch runs on both paths. On an exception a begun script is ended too, and the exception
    // is rethrown to Start.
    m_dest->BeginBatch();
    try {
        copy.CopyRecords();
    } catch (...) {
        m_dest->EndBatch();
        if (m_scriptStarted && ScriptRunner != nullptr) {
            ScriptRunner->End();
        }
        throw;
    }
    m_dest->EndBatch();
}

// Fills m_rec from the row named by the entry and returns whether a value was produced. An
// out-of-range row number returns false with rowOut untouched. So does an unknown kind or letter,
// and so does a script row, which never sets m_rec.Kind, so the handlers store nothing for it.
bool ImpExpRun::ComputeValue(const std::string &entry, const ConvRow *&rowOut)
{
    // The entry is "row number#kind": the number ends at the first "#" (or anything else
    // that is not a digit), the kind is the character after it.
    const long rowNo = std::strtol(entry.c_str(), nullptr, 10);
    // strtol stops at the first non-digit, so "3#2|Total" gives 3; text with no leading number
    // gives 0 and is rejected here.
    if (rowNo < 1 || static_cast<std::size_t>(rowNo) > m_project.Rows.size()) {
        return false;
    }
    const auto index = static_cast<std::size_t>(rowNo - 1);
    const ConvRow &row = m_project.Rows[index];
    rowOut = &row;
    const std::size_t hash = entry.find('#');
    // The kind is read from the entry, not from the row. "3#2|Total" gives '2', while "3" or "3##"
    // gives '\0' and falls to the default.
    const char kind =
        hash == std::string::npos || hash + 1 >= entry.size() || entry[hash + 1] == '#'
            ? '\0'
            : entry[hash + 1];
    const char a = FirstLetter(row.valueLetter);
    // 255 marks "no value" and is the only Kind the final test rejects.
    m_rec.Kind = 255;
    switch (kind) {
    case '0': {
        Field &src = index < m_rowSources.size() && m_rowSources[index] != nullptr
                         ? *m_rowSources[index]
                         : m_source->FieldByName(row.source);
        switch (a) {
        case 'b':
            m_rec.BoolValue = src.AsBoolean();
            m_rec.Kind = 0;
            break;
        case 'c':
            m_rec.CurrValue = src.AsCurrency();
            m_rec.Kind = 1;
            break;
        case 'd':
            m_rec.DateValue = src.AsDateTime();
            m_rec.Kind = 2;
            break;
        case 'f':
            m_rec.FloatValue = src.AsFloat();
            m_rec.Kind = 3;
            break;
        // A 64-bit source value outside the 32-bit range throws instead of being cut to fit.
        case 'i': {
            std::int64_t v = src.AsLargeInt();
            if (v < INT32_MIN || v > INT32_MAX) {
                throw Error("Value out of range for an integer: " + std::to_string(v));
            }
            m_rec.IntValue = static_cast<std::int32_t>(v);
            m_rec.Kind = 4;
            break;
        }
        case 's':
        case 't': {
            // A text value is copied into the text kept from the record before.
            const Value &v = src.GetValue();
            if (v.kind() == engine::ValueKind::Text) {
                m_rec.StrValue.assign(v.textValue());
            } else {
                m_rec.StrValue = src.EditText();
            }
            m_rec.Kind = 5;
            break;
        }
        default:
            break;
        }
        break;
    }
    // Kinds 1 to 3 all turn text into a value by the value letter. Kind 1 takes the row's own text
    // as a constant, kind 2 the macro result, and kind 3 the plugin's returned text.
    case '1':
        TextToValue(row.source, a);
        break;
    case '2':
        TextToValue(RunMacro(row), a);
        break;
    case '3':
        TextToValue(RunPlugin(row), a);
        break;
    case '4':
        // The script engine is begun on the first script row that has text, with the stop check
        // and the limits. A blank script is skipped, and later rows reuse the same session.
        if (ScriptRunner != nullptr && !IsBlank(row.source)) {
            if (!m_scriptStarted) {
                ScriptRunner->KeepRunning = [this] { return KeepRunning(); };
                ScriptRunner->Limits = Limits;
                ScriptRunner->Begin(*m_source, *m_dest);
                m_scriptStarted = true;
            }
            ScriptRunner->Run(row.source);
        }
        break;
    default:
        break;
    }
    return m_rec.Kind != 255;
}

// Blank text gives zero, a zero date or an empty currency instead of a parse error. The boolean
// test is an exact, case-sensitive match with StrTrue, so "yes" against "Yes" is false, and an
// unknown letter leaves Kind at 255.
void ImpExpRun::TextToValue(const std::string &text, char letter)
{
    switch (letter) {
    case 'b':
        m_rec.BoolValue = text == m_rec.StrTrue;
        m_rec.Kind = 0;
        break;
    case 'c':
        m_rec.CurrValue = IsBlank(text) ? engine::Currency{} : Value::Str(text).ToCurrency();
        m_rec.Kind = 1;
        break;
    case 'd':
        m_rec.DateValue = IsBlank(text) ? 0 : Value::Str(text).ToDateTime();
        m_rec.Kind = 2;
        break;
    case 'f':
        m_rec.FloatValue = IsBlank(text) ? 0 : Value::Str(text).ToFloat();
        m_rec.Kind = 3;
        break;
    case 'i': {
        std::int64_t v = IsBlank(text) ? 0 : Value::Str(text).ToInt();
        if (v < INT32_MIN || v > INT32_MAX) {
            throw Error("'" + text + "' is not a valid integer value");
        }
        m_rec.IntValue = static_cast<std::int32_t>(v);
        m_rec.Kind = 4;
        break;
    }
    case 's':
    case 't':
        m_rec.StrValue = text;
        m_rec.Kind = 5;
        break;
    default:
        break;
    }
}

// Rebuilds names only when the total field count changes, as the cache is keyed by count. The list
// is source fields as "s"+name, then destination fields as "d"+name, then "result". m_destFieldOf
// maps each destination field to the first one of the same name, so fields "A", "B", "a" give {0,
// 1, 0}.
void ImpExpRun::SetMacroVariables()
{
    const int sourceCount = m_source->FieldCount();
    const int destCount = m_dest->FieldCount();
    const auto total = static_cast<std::size_t>(sourceCount + destCount + 1);
    if (m_varNames.size() != total) {
        m_varNames.clear();
        for (int i = 0; i < sourceCount; ++i) {
            m_varNames.push_back("s" + m_source->FieldAt(i).FieldName() + "=");
        }
        for (int i = 0; i < destCount; ++i) {
            m_varNames.push_back("d" + m_dest->FieldAt(i).FieldName() + "=");
        }
        m_varNames.push_back("result=");
        m_sourceVars = static_cast<std::size_t>(sourceCount);
        m_varValues.assign(total, std::string());
        // The destination field a "d" line names: the first one of that name, ignoring case.
        m_destFieldOf.clear();
        for (int i = 0; i < destCount; ++i) {
            int first = i;
            for (int k = 0; k < i; ++k) {
                if (engine::EqualsNoCase(m_dest->FieldAt(k).FieldName(),
                                         m_dest->FieldAt(i).FieldName())) {
                    first = k;
                    break;
                }
            }
            m_destFieldOf.push_back(first);
        }
        m_namesBreak = std::any_of(m_varNames.begin(), m_varNames.end(), HasLineBreak);
    }
    bool lineBreak = m_namesBreak;
    // Every field value is formatted anew for each record; the last slot, "result", is set
    // separately below.
    for (std::size_t k = 0; k + 1 < total; ++k) {
        const Field &f = k < m_sourceVars ? m_source->FieldAt(static_cast<int>(k))
                                          : m_dest->FieldAt(static_cast<int>(k - m_sourceVars));
        std::string &value = m_varValues[k];
        value.clear();
        AppendFieldVariable(value, f);
        lineBreak = lineBreak || HasLineBreak(value);
    }
    // The result starts as an empty quoted text for each record, so a macro that never sets it
    // returns "".
    m_varValues.back() = "\"\"";
    if (lineBreak) {
        // A value with a line break becomes several variable lines, as in the text form.
        std::string text;
        for (std::size_t k = 0; k < total; ++k) {
            text += m_varNames[k] + m_varValues[k] + "\r\n";
        }
        m_calcul.SetVariablesText(text);
        m_varsInPlace = false;
        return;
    }
    m_varsInPlace = true;
    // The same lines as the text form gives, written over the lines of the record before.
    std::vector<std::string> &lines = m_calcul.Variables();
    lines.resize(total);
    // In place, each line gets names[k] + values[k] with no line ending, the same lines the text
    // form would give when no value spans lines.
    for (std::size_t k = 0; k < total; ++k) {
        lines[k].assign(m_varNames[k]);
        lines[k] += m_varValues[k];
    }
}

// Reads one line after the macro ran. Surrounding quotes are removed, so "abc" in quotes gives abc
// and 42 stays 42. The result line sets result, and a line starting with "d" or "D" plus at least
// one character may write a destination field.
void ImpExpRun::ReadMacroVariable(std::size_t j, std::string &result)
{
    const std::string &line = m_calcul.Variables()[j];
    std::string_view name, rawValue;
    SplitVariable(line, name, rawValue);
    std::string_view value = rawValue;
    if (!value.empty() && value[0] == '"') {
        value = value.substr(1);
        value = value.substr(0, value.find('"'));
    }
    if (engine::EqualsAsciiNoCase(name, "result")) {
        result.assign(value);
        return;
    }
    if (name.size() < 2 || (name[0] != 'd' && name[0] != 'D')) {
        return;
    }
    // A destination line still of the name written into it names a known field.
    int known = -1;
    // The shortcut applies only when the lines were written in place and this line still carries
    // the name written into it; otherwise the field is found by a case-insensitive search.
    if (m_varsInPlace && j >= m_sourceVars && j - m_sourceVars < m_destFieldOf.size() &&
        name.size() + 1 == m_varNames[j].size() &&
        std::string_view(m_varNames[j]).substr(0, name.size()) == name) {
        known = m_destFieldOf[j - m_sourceVars];
    }
    for (int i = known >= 0 ? known : 0; i < m_dest->FieldCount(); ++i) {
        Field &f = m_dest->FieldAt(i);
        if (known < 0 && !engine::EqualsNoCase(name.substr(1), f.FieldName())) {
            continue;
        }
        // Only variables the macro changed are written back, so that untouched fields keep
        // their values (a null stays null instead of becoming 0).
        if (rawValue != m_varValues[m_sourceVars + static_cast<std::size_t>(i)] &&
            m_dest->CanModify() && f.CanModify()) {
            f.SetEditText(value);
        }
        break;
    }
}

std::string ImpExpRun::RunMacro(const ConvRow &row)
{
    // The variables: "s" + source field, "d" + destination field, result.
    SetMacroVariables();
    // The script is assigned only when it differs from the one the interpreter holds.
    if (m_interpreter.Script != row.source) {
        m_interpreter.Script = row.source;
    }
    m_interpreter.Execute();
    // On failure the row's value is empty text, which TextToValue turns into zero or an empty
    // value by the letter.
    if (m_interpreter.Failed()) {
        if (!m_stopFlag) // a stop is logged once, where the walk ends
            AddLog(m_interpreter.ErrorText(), kLogRed, false, true);
        return "";
    }
    std::string result;
    // Every line is read back, so destination writes and the result line are taken up in list
    // order.
    for (std::size_t j = 0; j < m_calcul.Variables().size(); ++j) {
        ReadMacroVariable(j, result);
    }
    return result;
}

// Libraries are loaded once per file name for the whole walk and kept in m_libraries until the
// next Walk; the function is looked up by name on each call.
std::string ImpExpRun::RunPlugin(const ConvRow &row)
{
    std::vector<std::string> lines = SplitLines(row.source);
    const std::string file = lines.empty() ? "" : lines[0];
    const std::string function = lines.size() > 1 ? lines[1] : "";
    auto it = m_libraries.find(file);
    if (it == m_libraries.end()) {
        it = m_libraries.emplace(file, std::make_unique<PluginLibrary>(file)).first;
    }
    const vellum_row_function fn = it->second->Function(function);
    const PluginArguments args(*m_source, *m_dest, lines.size() >= 3 ? &lines[2] : nullptr);
    return args.Call(fn);
}

// Converts m_rec from its Kind to the letter c and stores it into field. Letter 's' goes through
// SetAsString and 't' through SetEditText. Booleans map to the configured true and false values,
// and numbers map to a boolean by equality with the true value; an unknown letter or Kind stores
// nothing.
void ImpExpRun::StoreValue(char c, Field &field)
{
    const TConvValueRec &v = m_rec;
    auto asString = [&field](const std::string &s) { field.SetAsString(s); };
    auto asEdit = [&field](const std::string &s) { field.SetEditText(s); };
    auto text = [&](const std::string &s) { c == 's' ? asString(s) : asEdit(s); };
    switch (v.Kind) {
    case 0: // Boolean
        switch (c) {
        case 'b':
            field.SetAsBoolean(v.BoolValue);
            break;
        case 'c':
            field.SetAsCurrency(engine::Currency::FromDouble(v.BoolValue ? v.NumTrue : v.NumFalse));
            break;
        case 'd':
            field.SetAsDateTime(v.BoolValue ? v.DateTrue : v.DateFalse);
            break;
        case 'f':
            field.SetAsFloat(v.BoolValue ? v.NumTrue : v.NumFalse);
            break;
        case 'i':
            field.SetAsInteger(v.BoolValue ? v.IntTrue : v.IntFalse);
            break;
        case 's':
        case 't':
            text(v.BoolValue ? v.StrTrue : v.StrFalse);
            break;
        default:
            break;
        }
        break;
    case 1: { // currency
        // The currency's scaled value holds ten-thousandths, so 123450 gives 12.345. That amount
        // then feeds the boolean, date, float and rounded integer forms.
        double amount = static_cast<double>(v.CurrValue.scaled) / 10000.0;
        switch (c) {
        case 'b':
            field.SetAsBoolean(amount == v.NumTrue);
            break;
        case 'c':
            field.SetAsCurrency(v.CurrValue);
            break;
        case 'd':
            field.SetAsDateTime(amount);
            break;
        case 'f':
            field.SetAsFloat(amount);
            break;
        case 'i':
            field.SetAsInteger(RoundEven(amount));
            break;
        case 's':
        case 't':
            text(Value::Money(v.CurrValue).ToText());
            break;
        default:
            break;
        }
        break;
    }
    case 2:   // date-time
    case 3:   // float
    case 4: { // integer
        // Date, float and integer share one double. Only the truth value for the boolean test
        // differs by kind: DateTrue, NumTrue or IntTrue.
        double num = v.Kind == 2 ? v.DateValue : v.Kind == 3 ? v.FloatValue : v.IntValue;
        double truth = v.Kind == 2 ? v.DateTrue : v.Kind == 3 ? v.NumTrue : v.IntTrue;
        switch (c) {
        case 'b':
            field.SetAsBoolean(num == truth);
            break;
        case 'c':
            field.SetAsCurrency(engine::Currency::FromDouble(num));
            break;
        case 'd':
            field.SetAsDateTime(num);
            break;
        case 'f':
            field.SetAsFloat(num);
            break;
        case 'i':
            // An integer kind is stored straight from IntValue. Dates and floats round halves to
            // even, so 2.5 gives 2, and a value out of range throws.
            field.SetAsInteger(v.Kind == 4 ? v.IntValue : RoundEven(num));
            break;
        case 's':
        case 't':
            text(v.Kind == 2   ? engine::DateTimeToText(num)
                 : v.Kind == 3 ? Value::Float(num).ToText()
                               : std::to_string(v.IntValue));
            break;
        default:
            break;
        }
        break;
    }
    case 5: { // text
        const std::string &s = v.StrValue;
        switch (c) {
        case 'b':
            field.SetAsBoolean(s == v.StrTrue);
            break;
        case 'c':
            field.SetAsCurrency(IsBlank(s) ? engine::Currency{} : Value::Str(s).ToCurrency());
            break;
        case 'd':
            field.SetAsDateTime(IsBlank(s) ? 0 : Value::Str(s).ToDateTime());
            break;
        case 'f':
            field.SetAsFloat(IsBlank(s) ? 0 : Value::Str(s).ToFloat());
            break;
        case 'i': {
            std::int64_t n = IsBlank(s) ? 0 : Value::Str(s).ToInt();
            if (n < INT32_MIN || n > INT32_MAX) {
                throw Error("'" + s + "' is not a valid integer value");
            }
            field.SetAsInteger(static_cast<std::int32_t>(n));
            break;
        }
        // Text kept as text goes through SetAsString for 's' and through the edit text for 't',
        // unlike the other kinds, where both letters go through the shared text lambda.
        case 's':
            asString(s);
            break;
        case 't':
            asEdit(s);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

// Builds a key with the same conversions StoreValue uses. Letters b, s and t give boolean or text
// values for every kind. For c, d and f the value keeps the record's own kind, except that boolean
// and text records convert, and i always gives an integer, rounded halves to even from doubles.
// Unknown letters or Kind 255 give an empty Value.
Value ImpExpRun::KeyValue(char c) const
{
    const TConvValueRec &v = m_rec;
    if (c == 'b') {
        switch (v.Kind) {
        case 0:
            return Value::Bool(v.BoolValue);
        case 1:
            return Value::Bool(static_cast<double>(v.CurrValue.scaled) / 10000.0 == v.NumTrue);
        case 2:
            return Value::Bool(v.DateValue == v.DateTrue);
        case 3:
            return Value::Bool(v.FloatValue == v.NumTrue);
        case 4:
            return Value::Bool(v.IntValue == v.IntTrue);
        case 5:
            return Value::Bool(v.StrValue == v.StrTrue);
        default:
            return {};
        }
    }
    if (c == 's' || c == 't') {
        switch (v.Kind) {
        case 0:
            return Value::Str(v.BoolValue ? v.StrTrue : v.StrFalse);
        case 1:
            return Value::Str(Value::Money(v.CurrValue).ToText());
        case 2:
            return Value::Str(engine::DateTimeToText(v.DateValue));
        case 3:
            return Value::Str(Value::Float(v.FloatValue).ToText());
        case 4:
            return Value::Str(std::to_string(v.IntValue));
        case 5:
            return Value::Str(v.StrValue);
        default:
            return {};
        }
    }
    if (c != 'c' && c != 'd' && c != 'f' && c != 'i') {
        return {};
    }
    switch (v.Kind) {
    case 0: {
        if (c == 'i') {
            return Value::Int(v.BoolValue ? v.IntTrue : v.IntFalse);
        }
        // A boolean record with letter 'c' or 'f' gives the numeric true or false value as a
        // float, and with 'd' the date true or false value.
        return Value::Float(c == 'd' ? (v.BoolValue ? v.DateTrue : v.DateFalse)
                                     : (v.BoolValue ? v.NumTrue : v.NumFalse));
    }
    case 1: {
        double amount = static_cast<double>(v.CurrValue.scaled) / 10000.0;
        return c == 'i' ? Value::Int(RoundEven(amount)) : Value::Money(v.CurrValue);
    }
    case 2:
        return c == 'i' ? Value::Int(RoundEven(v.DateValue)) : Value::Date(v.DateValue);
    case 3:
        return c == 'i' ? Value::Int(RoundEven(v.FloatValue)) : Value::Float(v.FloatValue);
    case 4:
        return Value::Int(v.IntValue);
    case 5: {
        const std::string &s = v.StrValue;
        switch (c) {
        case 'c':
            return Value::Money(IsBlank(s) ? engine::Currency{} : Value::Str(s).ToCurrency());
        case 'd':
            return Value::Date(IsBlank(s) ? 0 : Value::Str(s).ToDateTime());
        case 'f':
            return Value::Float(IsBlank(s) ? 0 : Value::Str(s).ToFloat());
        default:
            // This also covers 'i'. Text is parsed as a 64-bit integer here, without the 32-bit
            // range check StoreValue makes.
            return Value::Int(IsBlank(s) ? 0 : Value::Str(s).ToInt());
        }
    }
    default:
        return {};
    }
}

// Without character tables the text is returned unchanged. Otherwise the tables are built from
// CharTables on each call, and the one named by table is applied.
std::string ImpExpRun::CharChange(const std::string &text, const std::string &table) const
{
    if (CharTables == nullptr) {
        return text;
    }
    CharChangeTables tables(*CharTables);
    return tables.Apply(text, table);
}

} // namespace vellum::core
