// The record walk, the assignment of one record and the lookup of the destination record.
#include "core/impexp/rec_copy_data_set.h"

#include "engine/codepage.h"
#include "engine/sql/query_dataset.h"
#include "engine/unicode.h"

namespace vellum::core {

using engine::Field;
using engine::FieldType;

// Returns piece n (counted from 0) of text split at separator, or an empty string when there are
// fewer pieces; e.g. "a|b|c" with '|' gives "b" for n 1, "c" for n 2 and "" for n 3.
std::string SplitPiece(std::string_view text, char separator, int n)
{
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        std::size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            return {};
        }
        start = pos + 1;
    }
    std::size_t end = text.find(separator, start);
    // Only the last piece of the text runs to its end.
    return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

// Only the first two bar-separated parts are read, and with no bar the destination part stays
// empty. A source part starting with a quote is a constant value running to the next quote, e.g.
// "\"abc\"|NAME" gives value abc for field NAME; with no closing quote the value runs to the end
// of the source part.
CopyEntry ParseCopyEntry(std::string_view entry)
{
    CopyEntry e;
    std::size_t bar = entry.find('|');
    e.sourcePart = std::string(entry.substr(0, bar));
    if (bar != std::string_view::npos) {
        std::string_view rest = entry.substr(bar + 1);
        e.destinationPart = std::string(rest.substr(0, rest.find('|')));
    }
    if (!e.sourcePart.empty() && e.sourcePart[0] == '"') {
        e.isValue = true;
        std::string_view v = std::string_view(e.sourcePart).substr(1);
        e.value = std::string(v.substr(0, v.find('"')));
    }
    return e;
}

// Each pair is used in its stored order for cpDOSToAnsi and swapped for the other direction.
const std::vector<std::pair<unsigned char, unsigned char>> &HungarianCodePairs()
{
    static const std::vector<std::pair<unsigned char, unsigned char>> pairs = {
        {0xA0, 0xE1}, {0x82, 0xE9}, {0xA2, 0xF3}, {0x94, 0xF6}, {0x8B, 0xF5}, {0xA3, 0xFA},
        {0x81, 0xFC}, {0xB5, 0xC1}, {0x90, 0xC9}, {0xE0, 0xD3}, {0x99, 0xD6}, {0x8A, 0xD5},
        {0xE9, 0xDA}, {0x9A, 0xDC}, {0xEB, 0xDB}, {0xA1, 0xED}, {0xD6, 0xCD}};
    return pairs;
}

void TRecCopyDataSet::SetCodePages(TCodePages codePages)
{
    // An unchanged setting keeps the tables; cpNone leaves both empty, so ConvertBytes copies the
    // bytes unchanged and ConvertText returns its input as it is.
    if (codePages == m_codePages) {
        return;
    }
    m_codePages = codePages;
    m_byteTable.clear();
    m_charTable.clear();
    if (codePages == TCodePages::cpNone) {
        return;
    }
    // Each byte pair is also turned into code points through code page 1250, so ConvertText can
    // replace characters in UTF-8 text while ConvertBytes works on single raw bytes.
    const engine::CodePage &ansi = engine::CodePage::Get(1250);
    for (auto [dos, win] : HungarianCodePairs()) {
        auto pair =
            codePages == TCodePages::cpDOSToAnsi ? std::pair{dos, win} : std::pair{win, dos};
        m_byteTable.push_back(pair);
        m_charTable.emplace_back(ansi.CodePointOf(pair.first), ansi.CodePointOf(pair.second));
    }
}

std::string TRecCopyDataSet::ConvertBytes(std::string_view bytes) const
{
    std::string out(bytes);
    for (char &c : out) {
        // The first matching pair wins, and the break keeps a replaced byte from being replaced
        // again by a later pair.
        for (auto [from, to] : m_byteTable) {
            if (static_cast<unsigned char>(c) == from) {
                c = static_cast<char>(to);
                break;
            }
        }
    }
    return out;
}

std::string TRecCopyDataSet::ConvertText(std::string_view text) const
{
    if (m_charTable.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // NextCodePoint advances pos past one code point; unmatched characters are copied as their
    // original bytes, so text with no table characters comes out byte for byte the same.
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t cp = engine::NextCodePoint(text, pos);
        bool replaced = false;
        for (auto [from, to] : m_charTable) {
            if (cp == from) {
                engine::AppendUtf8(out, to);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

void TRecCopyDataSet::SetActionStringsFill(bool fill)
{
    // False or a missing source keeps the current strings; true replaces them with a one-to-one
    // mapping where every source field is a key and is copied to the destination field of the same
    // name, e.g. field ID gives the entry "ID|ID".
    if (!fill || SourceDataSet == nullptr) {
        return;
    }
    ActionStrings = {};
    for (int i = 0; i < SourceDataSet->FieldCount(); ++i) {
        const std::string &name = SourceDataSet->FieldAt(i).FieldName();
        ActionStrings.KeyNames.push_back(name);
        ActionStrings.FieldNames.push_back(name);
        ActionStrings.ConvertNames.push_back(name + "|" + name);
    }
}

// Clearing the pointer makes a later CopyRecords report error 1 instead of using the removed
// dataset.
void TRecCopyDataSet::Notification(const engine::Dataset *removed)
{
    if (removed == SourceDataSet) {
        SourceDataSet = nullptr;
    }
    if (removed == DestinationDataSet) {
        DestinationDataSet = nullptr;
    }
}

void TRecCopyDataSet::Error(int code, const std::string &text) const
{
    if (OnError) {
        OnError(code, text);
    }
}

void TRecCopyDataSet::CopyStep()
{
    // The destination is not checked here; CopyRecords checks it before the walk starts.
    engine::Dataset &dst = *DestinationDataSet;
    switch (BatchMode) {
    case TRCopyBatchMode::cbmAppend:
        dst.Append();
        AssignRecord();
        dst.Post();
        break;
    // Append-update edits the located record or appends a new one, then assigns and posts in both
    // cases.
    case TRCopyBatchMode::cbmAppendUpdate:
        if (LocateDestination()) {
            dst.Edit();
        } else {
            dst.Append();
        }
        AssignRecord();
        dst.Post();
        break;
    // Update and delete modes do nothing for a source record that has no match in the destination.
    case TRCopyBatchMode::cbmUpdate:
        if (LocateDestination()) {
            dst.Edit();
            AssignRecord();
            dst.Post();
        }
        break;
    case TRCopyBatchMode::cbmDelete:
        if (LocateDestination()) {
            dst.Delete();
        }
        break;
    }
}

// Resolves every entry and key to fields once; a field that is not found is stored as nullptr, and
// AssignRecord and LocateDestination report it later for each record. A key takes its source from
// the first entry whose destination matches it ignoring case; with none it keeps an empty source
// part and no source field.
void TRecCopyDataSet::BuildPlan()
{
    m_entries.clear();
    for (const std::string &text : ActionStrings.ConvertNames) {
        PlannedEntry p;
        p.entry = ParseCopyEntry(text);
        p.destination = DestinationDataSet->FindField(p.entry.destinationPart);
        if (!p.entry.isValue) {
            p.source = SourceDataSet->FindField(p.entry.sourcePart);
        }
        m_entries.push_back(std::move(p));
    }
    m_keys.clear();
    m_keyNames.clear();
    for (const std::string &k : ActionStrings.KeyNames) {
        PlannedKey key;
        key.name = k;
        for (const PlannedEntry &p : m_entries) {
            if (engine::EqualsNoCase(p.entry.destinationPart, k)) {
                key.source = p.entry;
                break;
            }
        }
        key.destination = DestinationDataSet->FindField(k);
        if (!key.source.isValue && !key.source.sourcePart.empty()) {
            key.sourceField = SourceDataSet->FindField(key.source.sourcePart);
        }
        // Only keys found in the destination join m_keyNames, separated by ';', e.g. keys ID and
        // CODE give "ID;CODE".
        if (key.destination != nullptr) {
            if (!m_keyNames.empty()) {
                m_keyNames += ';';
            }
            m_keyNames += key.destination->FieldName();
        }
        m_keys.push_back(std::move(key));
    }
}

const std::vector<TRecCopyDataSet::PlannedEntry> &TRecCopyDataSet::Entries()
{
    // Outside a walk the plan is rebuilt on every call, so changed strings or datasets are seen;
    // during a walk every record reuses the plan CopyRecords built.
    if (!m_inWalk) {
        BuildPlan();
    }
    return m_entries;
}

const std::vector<TRecCopyDataSet::PlannedKey> &TRecCopyDataSet::Keys()
{
    if (!m_inWalk) {
        BuildPlan();
    }
    return m_keys;
}

void TRecCopyDataSet::CopyRecords()
{
    // A missing or inactive dataset raises error 1 with no text, and nothing is copied.
    if (SourceDataSet == nullptr || !SourceDataSet->Active() || DestinationDataSet == nullptr ||
        !DestinationDataSet->Active()) {
        Error(1, "");
        return;
    }
    BuildPlan();
    m_inWalk = true;
    // Bulk appending is tried only in pure append mode with BulkAppend set, for a QueryDataset
    // destination whose BeginBulkAppend succeeds; otherwise records are posted one by one.
    auto *table = BatchMode == TRCopyBatchMode::cbmAppend && BulkAppend
                      ? dynamic_cast<engine::QueryDataset *>(DestinationDataSet)
                      : nullptr;
    const bool bulk = table != nullptr && table->BeginBulkAppend();
    try {
        CopyLoop();
    } catch (...) {
        // The flag is cleared before rethrowing, so later Entries and Keys calls rebuild the plan
        // again.
        m_inWalk = false;
        if (bulk) {
            try {
                // The records copied before the failure stay, as they do record by record.
                table->EndBulkAppend();
            } catch (const std::exception &) {
                // The original error is the one that matters.
            }
        }
        throw;
    }
    m_inWalk = false;
    if (bulk) {
        table->EndBulkAppend();
    }
    // OnEndCopy runs only when the walk ends without an exception, a stop from the progress
    // handler included.
    if (OnEndCopy) {
        OnEndCopy();
    }
}

void TRecCopyDataSet::CopyLoop()
{
    engine::Dataset &src = *SourceDataSet;
    engine::Dataset &dst = *DestinationDataSet;
    // The progress handler sets stop to end the walk after the record it was called for.
    bool stop = false;
    src.First();
    if (OnStartCopy) {
        OnStartCopy();
    }
    if (OnProgress) {
        // The first progress call reports the record count and 0 before any record is copied.
        OnProgress(static_cast<std::uint32_t>(src.RecordCount()), 0, stop);
    }
    std::uint32_t count = 0;
    bool atEnd = false;
    while (!src.Eof() && !atEnd) {
        bool failed = false;
        try {
            CopyStep();
        } catch (const std::exception &e) {
            failed = true;
            // A record whose copy step failed must not leave a half-filled insert or edit
            // behind: the next append would otherwise post it along.
            if (dst.State() == engine::DatasetState::Insert ||
                dst.State() == engine::DatasetState::Edit) {
                try {
                    dst.Cancel();
                } catch (const std::exception &) {
                    // The original error is the one that matters.
                }
            }
            // Error 2 is raised for every failed record before OnException; an unhandled error
            // leaves the walk through CopyRecords, a handled one moves on to the next record
            // without deleting the source record.
            Error(2, "");
            bool handled = false;
            if (OnException) {
                OnException(e, handled);
            }
            if (!handled) {
                throw;
            }
        }
        bool deleted = false;
        if (DeleteAfterCopy && !failed) {
            // OnDeleteSourceRecord may set del to false to keep the source record.
            bool del = true;
            if (OnDeleteSourceRecord) {
                OnDeleteSourceRecord(del);
            }
            if (del) {
                // The record that follows the deleted one is the next to be processed; when
                // there is none the walk ends (a dataset may show the one before it instead).
                const engine::Bookmark here = src.GetBookmark();
                src.Next();
                const bool wasLast = src.Eof();
                src.GotoBookmark(here);
                src.Delete();
                deleted = true;
                atEnd = wasLast;
            }
        }
        if (!deleted) {
            src.Next();
        }
        // Every record reached counts, failed or deleted ones included, so the third record
        // reports count 3.
        ++count;
        if (OnProgress) {
            OnProgress(static_cast<std::uint32_t>(src.RecordCount()), count, stop);
        }
        if (stop) {
            break;
        }
    }
}

void TRecCopyDataSet::AssignRecord()
{
    if (OnStartAssignRecord) {
        OnStartAssignRecord();
    }
    // Entries come in the order of the convert strings; a missing destination field (error 3) or
    // source field (error 4) stops assigning the rest of this record, and OnEndAssignRecord is
    // skipped.
    for (const PlannedEntry &p : Entries()) {
        if (p.destination == nullptr) {
            Error(3, p.entry.destinationPart + " : mező nem található a cél táblában.");
            return;
        }
        if (p.entry.isValue) {
            // The handler may store the constant itself; otherwise it is set as edit text after
            // character conversion.
            bool handled = false;
            if (OnAssignValue) {
                OnAssignValue(p.entry.value, *p.destination, handled);
            }
            if (!handled) {
                p.destination->SetEditText(ConvertText(p.entry.value));
            }
            continue;
        }
        if (p.source == nullptr) {
            Error(4, p.entry.sourcePart + " : mező nem található a forrás táblában.");
            return;
        }
        AssignField(*p.source, *p.destination);
    }
    if (OnEndAssignRecord) {
        OnEndAssignRecord();
    }
}

void TRecCopyDataSet::AssignField(Field &source, Field &destination)
{
    bool handled = false;
    if (OnAssignField) {
        OnAssignField(source, destination, handled);
    }
    if (handled) {
        return;
    }
    // A null source clears the destination with an empty value whatever the types, before the type
    // switch is reached.
    if (source.IsNull()) {
        destination.SetValue(engine::Value());
        return;
    }
    // Text and memo types pass through ConvertText; integer, BCD, boolean, float, currency and
    // date-time types use typed accessors, so their values do not go through text; any other type
    // is copied as a generic value.
    switch (source.DataType()) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
        destination.SetEditText(ConvertText(source.EditText()));
        break;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftBCD:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        destination.SetAsLargeInt(source.AsLargeInt());
        break;
    case FieldType::ftBoolean:
        destination.SetAsBoolean(source.AsBoolean());
        break;
    case FieldType::ftFloat:
        destination.SetAsFloat(source.AsFloat());
        break;
    case FieldType::ftCurrency:
        destination.SetAsCurrency(source.AsCurrency());
        break;
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
        destination.SetAsDateTime(source.AsDateTime());
        break;
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo:
        destination.SetAsString(ConvertText(source.AsString()));
        break;
    default:
        destination.SetValue(source.GetValue());
        break;
    }
}

bool TRecCopyDataSet::LocateDestination()
{
    const std::vector<PlannedKey> &keys = Keys();
    // Every key needs a destination field before Locate is called, so the values line up one to
    // one with the names in m_keyNames.
    std::vector<engine::Value> values(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const PlannedKey &key = keys[i];
        if (key.destination == nullptr) {
            Error(5, key.name + " : kulcs mező nem található a cél táblában.");
            return false;
        }
        // A source-field key is searched by its edit text as a string value; a constant key needs
        // OnAssignKeyFieldValue to give its value, and without a handler error 6 is raised.
        if (!key.source.isValue) {
            if (key.sourceField == nullptr) {
                Error(6, key.source.sourcePart + " : kulcs mező nem található a forrás táblában.");
                return false;
            }
            values[i] = engine::Value::Str(key.sourceField->EditText());
        } else {
            bool handled = false;
            engine::Value v;
            if (OnAssignKeyFieldValue) {
                OnAssignKeyFieldValue(key.source.value, v, handled);
            }
            if (!handled) {
                Error(6, key.source.sourcePart + " : kulcs mező nem található a forrás táblában.");
                return false;
            }
            values[i] = std::move(v);
        }
    }
    engine::LocateOptions options;
    // Matching ignores case and compares whole values, not prefixes.
    options.caseInsensitive = true;
    options.partialKey = false;
    // A single key uses the one-value Locate; several keys pass the value list in key order.
    if (keys.size() == 1) {
        return DestinationDataSet->Locate(m_keyNames, values[0], options);
    }
    return DestinationDataSet->Locate(m_keyNames, values, options);
}

} // namespace vellum::core
