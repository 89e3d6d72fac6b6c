// The compare walk: pair comparison by the source field's type, the forward and backward step
// tables, progress, stop, and the optional ordering of both datasets by their key fields.
#include "core/compare/db_compare.h"

#include "core/error.h"
#include "engine/error.h"
#include "engine/field_type.h"

#include <algorithm>
#include <cmath>

namespace vellum::core {

namespace {

using engine::Dataset;
using engine::Field;
using engine::FieldType;

enum class Rule : std::uint8_t { Integer, Float, Boolean, Text };

Rule RuleOf(FieldType type)
{
    switch (type) {
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
        return Rule::Integer;
    case FieldType::ftFloat:
    case FieldType::ftCurrency:
        return Rule::Float;
    case FieldType::ftBoolean:
        return Rule::Boolean;
    default:
        return Rule::Text;
    }
}

// The edit text of a field without a copy when the value already is text.
std::string_view EditTextOf(const Field &field, std::string &scratch)
{
    const engine::Value &v = field.GetValue();
    if (v.kind() == engine::ValueKind::Text)
        return v.textValue();
    if (v.IsNull())
        return {};
    scratch = field.EditText();
    return scratch;
}

TDBCompare::Outcome FromOrder(int c)
{
    return c < 0 ? TDBCompare::Outcome::SourceFirst
                 : (c > 0 ? TDBCompare::Outcome::DestFirst : TDBCompare::Outcome::Equal);
}

template <typename T> int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int TextOrder(std::string_view a, std::string_view b)
{
    const int c = a.compare(b); // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Splits "source;destination[;...]": the source before the first ";", the destination up to
// the next ";" or the end.
void SplitEntry(const std::string &entry, std::string &source, std::string &dest)
{
    const std::size_t first = entry.find(';');
    source = entry.substr(0, first);
    if (first == std::string::npos) {
        dest.clear();
        return;
    }
    const std::size_t second = entry.find(';', first + 1);
    dest = entry.substr(first + 1,
                        second == std::string::npos ? std::string::npos : second - first - 1);
}

// One key value of one record as the walk reads it, for the order check of one dataset.
struct KeyCell {
    bool numeric = false; // the value read by the integer, float or Boolean rule
    double number = 0;
    std::int64_t integer = 0;
    std::string text;
};

void ReadCell(const Field &field, Rule rule, KeyCell &cell)
{
    std::string scratch;
    cell.text.assign(EditTextOf(field, scratch));
    cell.numeric = false;
    try {
        switch (rule) {
        case Rule::Integer:
            cell.integer = field.AsLargeInt();
            cell.numeric = true;
            break;
        case Rule::Float:
            cell.number = field.AsFloat();
            cell.numeric = true;
            break;
        case Rule::Boolean:
            cell.integer = field.AsBoolean() ? 1 : 0;
            cell.numeric = true;
            break;
        case Rule::Text:
            break;
        }
    } catch (const engine::Error &) {
        cell.numeric = false;
    }
}

int CompareCells(const KeyCell &a, const KeyCell &b, Rule rule)
{
    if (a.numeric && b.numeric)
        return rule == Rule::Float ? Order(a.number, b.number) : Order(a.integer, b.integer);
    return TextOrder(a.text, b.text);
}

// The walk's order cannot be taken from a watched dataset's stored order (its side).
struct StoredOrderBroken {
    int side;
};

} // namespace

class TDBCompare::OrderWatch {
public:
    OrderWatch(std::vector<const Field *> fields, std::vector<Rule> rules)
        : m_fields(std::move(fields)), m_rules(std::move(rules)), m_previous(m_fields.size()),
          m_current(m_fields.size())
    {
    }

    // Reads the key of the current record; false when it comes before the key read last in
    // the walking direction. Equal keys follow each other.
    bool Follows(bool forward)
    {
        for (std::size_t j = 0; j < m_fields.size(); ++j)
            ReadCell(*m_fields[j], m_rules[j], m_current[j]);
        bool follows = true;
        if (m_havePrevious)
            for (std::size_t j = 0; j < m_fields.size(); ++j) {
                const int c = CompareCells(m_previous[j], m_current[j], m_rules[j]);
                if (c != 0) {
                    follows = forward ? c < 0 : c > 0;
                    break;
                }
            }
        m_previous.swap(m_current);
        m_havePrevious = true;
        return follows;
    }

    void Forget() { m_havePrevious = false; }

private:
    std::vector<const Field *> m_fields;
    std::vector<Rule> m_rules;
    std::vector<KeyCell> m_previous, m_current;
    bool m_havePrevious = false;
};

TDBCompare::TDBCompare() = default;
TDBCompare::~TDBCompare() = default;

void TDBCompare::Notification(const engine::Dataset *removed)
{
    if (removed == nullptr)
        return;
    if (removed == m_source)
        m_source = nullptr;
    else if (removed == m_dest)
        m_dest = nullptr;
}

TDBCompare::Outcome TDBCompare::ComparePair(const Field &source, const Field &dest)
{
    const Rule rule = RuleOf(source.DataType());
    try {
        switch (rule) {
        case Rule::Integer:
            return FromOrder(Order(source.AsLargeInt(), dest.AsLargeInt()));
        case Rule::Float:
            return FromOrder(Order(source.AsFloat(), dest.AsFloat()));
        case Rule::Boolean: {
            const bool s = source.AsBoolean();
            if (s == dest.AsBoolean())
                return Outcome::Equal;
            return s ? Outcome::DestFirst : Outcome::SourceFirst; // False before True
        }
        case Rule::Text:
            break;
        }
    } catch (const engine::Error &) {
        // A value that does not read as a number or Boolean: the pair is compared as text.
    }
    std::string sourceScratch, destScratch;
    return FromOrder(TextOrder(EditTextOf(source, sourceScratch), EditTextOf(dest, destScratch)));
}

TDBCompare::Outcome TDBCompare::CompareEntry(Pair &pair)
{
    if (pair.source == nullptr)
        pair.source = &m_source->FieldByName(pair.sourceName);
    if (pair.dest == nullptr)
        pair.dest = &m_dest->FieldByName(pair.destName);
    return ComparePair(*pair.source, *pair.dest);
}

bool TDBCompare::Prepare(bool watchOrder)
{
    m_watch[0].reset();
    m_watch[1].reset();
    if (m_source != nullptr && !m_source->Active())
        m_source->Open();
    if (m_dest != nullptr && !m_dest->Active())
        m_dest->Open();
    if (m_source == nullptr || m_dest == nullptr)
        return false;
    auto build = [](const std::vector<std::string> &entries, std::vector<Pair> &pairs) {
        pairs.clear();
        pairs.reserve(entries.size());
        for (const std::string &entry : entries) {
            Pair p;
            SplitEntry(entry, p.sourceName, p.destName);
            pairs.push_back(std::move(p));
        }
    };
    build(m_keyNames, m_keys);
    build(m_compareFieldNames, m_fields);
    if (m_orderByKeys && !m_keys.empty()) {
        // A table that walks faster in the order it is stored in (a SQL table by row id rather
        // than by its primary key) is taken in that order when that already is the walk's:
        // checked by the walk itself, or else by a pass before it.
        auto storedOrder = [](Dataset &d) {
            return d.Order().empty() && d.IndexName().empty() && d.PreferStorageOrder(true);
        };
        if (watchOrder && storedOrder(*m_source))
            m_watch[0] = WatchOf(*m_source, true);
        else
            OrderSideIfNeeded(0, !watchOrder);
        if (watchOrder && storedOrder(*m_dest))
            m_watch[1] = WatchOf(*m_dest, false);
        else
            OrderSideIfNeeded(1, !watchOrder);
    }
    return true;
}

std::unique_ptr<TDBCompare::OrderWatch> TDBCompare::WatchOf(Dataset &dataset, bool sourceSide)
{
    std::vector<const Field *> fields;
    std::vector<Rule> rules;
    for (const Pair &p : m_keys) {
        const Field &sourceField = m_source->FieldByName(p.sourceName);
        fields.push_back(sourceSide ? &sourceField : &dataset.FieldByName(p.destName));
        rules.push_back(RuleOf(sourceField.DataType()));
    }
    return std::make_unique<OrderWatch>(std::move(fields), std::move(rules));
}

void TDBCompare::OrderSideIfNeeded(int side, bool storageOrder)
{
    Dataset &dataset = side == 0 ? *m_source : *m_dest;
    OrderChecked &checked = m_orderChecked[side];
    if (checked.dataVersion == dataset.DataVersion() && checked.keyNames == m_keyNames)
        return;
    checked = {};
    OrderIfNeeded(dataset, side == 0, storageOrder);
    checked = {dataset.DataVersion(), m_keyNames};
}

// Checks in one pass whether the dataset stands in the walk's order of the key fields; when
// not, orders it by them and checks again. The current record is kept. storageOrder: try the
// order the table is stored in first.
void TDBCompare::OrderIfNeeded(Dataset &dataset, bool sourceSide, bool storageOrder)
{
    auto keyName = [&](const Pair &p) {
        return (sourceSide ? m_source->FieldByName(p.sourceName) : dataset.FieldByName(p.destName))
            .FieldName();
    };
    std::string names;
    for (const Pair &p : m_keys)
        names += (names.empty() ? "" : ";") + keyName(p);

    // Returns the record number (from 1) of the first record out of order, 0 when none.
    auto firstOutOfOrder = [&]() -> std::int64_t {
        const std::unique_ptr<OrderWatch> watch = WatchOf(dataset, sourceSide);
        std::int64_t recNo = 0;
        for (dataset.First(); !dataset.Eof(); dataset.Next()) {
            ++recNo;
            if (!watch->Follows(true))
                return recNo;
        }
        return 0;
    };

    const engine::Bookmark here = dataset.GetBookmark();
    dataset.DisableControls();
    try {
        bool ordered = false;
        if (storageOrder && dataset.Order().empty() && dataset.IndexName().empty() &&
            dataset.PreferStorageOrder(true)) {
            ordered = firstOutOfOrder() == 0;
            if (!ordered)
                dataset.PreferStorageOrder(false);
        }
        if (!ordered && firstOutOfOrder() != 0) {
            std::vector<engine::OrderField> order;
            for (const Pair &p : m_keys)
                order.push_back(engine::OrderField{keyName(p), false, false});
            dataset.SetOrder(order);
            if (const std::int64_t bad = firstOutOfOrder(); bad != 0)
                throw Error("The table \"" + dataset.TableName() +
                            "\" cannot be put in the order that the comparison reads its key "
                            "fields " +
                            names + " in (record " + std::to_string(bad) +
                            " after ordering): compare key fields of matching types");
        }
        if (here.IsValid() && dataset.BookmarkValid(here))
            dataset.GotoBookmark(here);
        else
            dataset.First();
    } catch (...) {
        dataset.EnableControls();
        throw;
    }
    dataset.EnableControls();
}

void TDBCompare::FindFirst()
{
    if (m_continueLocate) {
        WalkWhole(true);
        return;
    }
    if (!Prepare())
        return;
    m_source->First();
    m_dest->First();
    if (OnFirst)
        OnFirst(*this);
    Walk(true);
}

void TDBCompare::FindNext()
{
    if (Prepare())
        Walk(true);
}

void TDBCompare::FindPrior()
{
    if (Prepare())
        Walk(false);
}

void TDBCompare::FindLast()
{
    if (m_continueLocate) {
        WalkWhole(false);
        return;
    }
    if (!Prepare())
        return;
    m_source->Last();
    m_dest->Last();
    if (OnLast)
        OnLast(*this);
    Walk(false);
}

void TDBCompare::WalkWhole(bool forward)
{
    if (!Prepare(true))
        return;
    // Both tables are read from end to end.
    engine::SequentialReadScope sourceReading(*m_source), destReading(*m_dest);
    for (;;) {
        if (forward) {
            m_source->First();
            m_dest->First();
        } else {
            m_source->Last();
            m_dest->Last();
        }
        if (forward ? static_cast<bool>(OnFirst) : static_cast<bool>(OnLast))
            (forward ? OnFirst : OnLast)(*this);
        try {
            Walk(forward);
            m_watch[0].reset();
            m_watch[1].reset();
            return;
        } catch (const StoredOrderBroken &broken) {
            // Every restart leaves one watch less, so the walk starts over at most twice.
            Dataset &dataset = broken.side == 0 ? *m_source : *m_dest;
            m_watch[broken.side].reset();
            dataset.PreferStorageOrder(false);
            OrderIfNeeded(dataset, broken.side == 0, false);
            if (OnRestart)
                OnRestart(*this);
        }
    }
}

void TDBCompare::Move(Dataset &dataset, bool forward)
{
    if (forward)
        dataset.Next();
    else
        dataset.Prior();
    m_moved[&dataset == m_source ? 0 : 1] = true;
}

// A watched side that moved onto a record checks that record's key against the one before.
void TDBCompare::CheckOrder(int side, bool forward)
{
    if (!m_watch[side] || !m_moved[side])
        return;
    const Dataset &dataset = side == 0 ? *m_source : *m_dest;
    if (forward ? dataset.Eof() : dataset.Bof())
        return;
    m_moved[side] = false;
    if (!m_watch[side]->Follows(forward))
        throw StoredOrderBroken{side};
}

void TDBCompare::Report(TFindResult result, Dataset &moving, bool forward)
{
    if (OnFind)
        OnFind(*this, result);
    Move(moving, forward);
    if (AfterFind)
        AfterFind(*this, result);
}

void TDBCompare::Walk(bool forward)
{
    Dataset &source = *m_source;
    Dataset &dest = *m_dest;
    auto exhausted = [forward](const Dataset &d) { return forward ? d.Eof() : d.Bof(); };
    auto move = [this, forward](Dataset &d) { Move(d, forward); };
    m_steps = 0;
    m_moved[0] = m_moved[1] = true;
    for (auto &watch : m_watch)
        if (watch)
            watch->Forget();
    int pulse = 0;
    const std::int64_t recordCount = m_continueLocate ? source.RecordCount() : 0;

    while (!exhausted(source) || !exhausted(dest)) {
        CheckOrder(0, forward);
        CheckOrder(1, forward);
        // 1. The key outcome: the first key pair that is not equal decides.
        Outcome outcome = Outcome::Equal;
        for (Pair &key : m_keys) {
            outcome = CompareEntry(key);
            if (outcome != Outcome::Equal)
                break;
        }

        // 2. A record without a partner. In the walking direction the side that comes first
        // is the one reported and moved, unless it is exhausted.
        if (outcome != Outcome::Equal) {
            // The side whose record comes first in the walking direction.
            const bool sourceLeads = (outcome == Outcome::SourceFirst) == forward;
            if (sourceLeads) {
                if (!exhausted(source))
                    Report(TFindResult::frDestinationEmpty, source, forward);
                else
                    Report(TFindResult::frSourceEmpty, dest, forward);
            } else {
                if (!exhausted(dest))
                    Report(TFindResult::frSourceEmpty, dest, forward);
                else
                    Report(TFindResult::frDestinationEmpty, source, forward);
                ++m_steps;
            }
        } else {
            // 3. Paired records: the first compared pair that differs is the one report.
            Outcome fieldOutcome = Outcome::Equal;
            for (Pair &field : m_fields) {
                fieldOutcome = CompareEntry(field);
                if (fieldOutcome != Outcome::Equal)
                    break;
            }
            if (fieldOutcome != Outcome::Equal) {
                if (OnFind)
                    OnFind(*this, TFindResult::frValueNotEquals);
                move(source);
                ++m_steps;
                move(dest);
                if (AfterFind)
                    AfterFind(*this, TFindResult::frValueNotEquals);
                outcome = fieldOutcome;
            } else {
                move(source);
                ++m_steps;
                move(dest);
            }
        }

        // 4. Locate mode ends at the first difference.
        if (!m_continueLocate && outcome != Outcome::Equal)
            break;

        // 5, 6. Progress every 50 counted steps.
        if (m_steps % 50 == 0) {
            std::uint8_t process;
            if (m_continueLocate) {
                const double percent =
                    recordCount > 0 ? std::round(static_cast<double>(m_steps) / recordCount * 100.0)
                                    : 0.0;
                process = static_cast<std::uint8_t>(std::min(percent, 255.0));
            } else {
                process = static_cast<std::uint8_t>(pulse);
                pulse = pulse == 100 ? 0 : pulse + 50;
            }
            if (OnProcess)
                OnProcess(*this, process);
            if (ProcessMessages)
                ProcessMessages();
        }

        // 7. A stop request ends the walk.
        if (m_stopRequest) {
            m_stopRequest = false;
            break;
        }
    }
}

} // namespace vellum::core
