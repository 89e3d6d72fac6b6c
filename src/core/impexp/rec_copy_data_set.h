// TRecCopyDataSet: walks a source dataset and appends, updates or deletes the matching records
// of a destination dataset, field by field as its copy entries say.
#pragma once

#include "engine/dataset.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellum::core {

// The three lists that steer a copy.
struct TRecQuery {
    std::vector<std::string> KeyNames;     // destination fields that identify a record
    std::vector<std::string> FieldNames;   // kept for the owner; the copy does not read them
    std::vector<std::string> ConvertNames; // "source|destination" copy entries
};

enum class TCodePages : std::uint8_t { cpNone, cpDOSToAnsi, cpAnsiToDos };
enum class TRCopyBatchMode : std::uint8_t { cbmAppend, cbmAppendUpdate, cbmUpdate, cbmDelete };

// Piece n (from 0) of a text split by a separator; the last piece runs to the end of the text,
// a piece beyond the end is empty.
std::string SplitPiece(std::string_view text, char separator, int n);

// One copy entry split into its parts.
struct CopyEntry {
    std::string sourcePart;
    std::string destinationPart;
    bool isValue = false; // the source part begins with a double quote
    std::string value;    // text after that quote up to the next one (or the end)
};
CopyEntry ParseCopyEntry(std::string_view entry);

// The 17 pairs of accented letters as (code page 852 byte, code page 1250 byte).
const std::vector<std::pair<unsigned char, unsigned char>> &HungarianCodePairs();

class TRecCopyDataSet {
public:
    TRecQuery ActionStrings;
    engine::Dataset *SourceDataSet = nullptr;
    engine::Dataset *DestinationDataSet = nullptr;
    bool DeleteAfterCopy = false;
    TRCopyBatchMode BatchMode = TRCopyBatchMode::cbmAppend;
    // In append mode into a live SQL table, the new records go in through one prepared
    // INSERT reused for every record (engine::QueryDataset::BeginBulkAppend); every event and
    // error stays as record by record, and the destination shows the records once the walk
    // has ended. Off: every record is posted on its own.
    bool BulkAppend = true;

    std::function<void(int errorCode, const std::string &errorName)> OnError;
    std::function<void(const std::exception &e, bool &handled)> OnException;
    std::function<void(std::uint32_t progressMax, std::uint32_t position, bool &stop)> OnProgress;
    std::function<void(bool &deleteRecord)> OnDeleteSourceRecord;
    std::function<void()> OnStartCopy, OnEndCopy, OnStartAssignRecord, OnEndAssignRecord;
    std::function<void(engine::Field &source, engine::Field &destination, bool &handled)>
        OnAssignField;
    std::function<void(const std::string &value, engine::Field &destination, bool &handled)>
        OnAssignValue;
    std::function<void(const std::string &value, engine::Value &key, bool &handled)>
        OnAssignKeyFieldValue;

    TCodePages CodePages() const { return m_codePages; }
    void SetCodePages(TCodePages codePages);
    // Always reads false; setting it to true fills the three lists from the source's fields.
    bool ActionStringsFill() const { return false; }
    void SetActionStringsFill(bool fill);

    // Text conversion between the DOS and Windows code pages. Texts are UTF-8: a character
    // is looked up by its code in the Windows code page (the form a DOS text takes when read
    // as a Windows text), raw bytes by ConvertBytes.
    std::string ConvertText(std::string_view text) const;
    std::string ConvertBytes(std::string_view bytes) const;

    virtual ~TRecCopyDataSet() = default;
    virtual void CopyRecords();
    virtual void AssignRecord();

    // Clears the dataset references when a dataset goes away.
    void Notification(const engine::Dataset *removed);

private:
    // A copy entry with its fields looked up (nullptr: missing).
    struct PlannedEntry {
        CopyEntry entry;
        engine::Field *destination = nullptr;
        engine::Field *source = nullptr;
    };
    // A key field with the copy entry that fills it.
    struct PlannedKey {
        std::string name;
        CopyEntry source;
        engine::Field *destination = nullptr;
        engine::Field *sourceField = nullptr;
    };

    void Error(int code, const std::string &text) const;
    bool LocateDestination();
    void AssignField(engine::Field &source, engine::Field &destination);
    void CopyStep();
    void CopyLoop();
    // The entries and keys with their fields, looked up once for a walk (the lists and the
    // datasets' fields do not change while it runs) and on every call outside a walk.
    void BuildPlan();
    const std::vector<PlannedEntry> &Entries();
    const std::vector<PlannedKey> &Keys();

    TCodePages m_codePages = TCodePages::cpNone;
    std::vector<std::pair<unsigned char, unsigned char>> m_byteTable;
    std::vector<std::pair<char32_t, char32_t>> m_charTable;
    std::vector<PlannedEntry> m_entries;
    std::vector<PlannedKey> m_keys;
    std::string m_keyNames; // the key fields' names joined by ";"
    bool m_inWalk = false;  // the plan holds for the running walk
};

} // namespace vellum::core
