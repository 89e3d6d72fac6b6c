// TDBCompare: walks two datasets side by side by key field pairs and reports the records that
// are missing on either side and the paired records whose compared fields differ.
#pragma once

#include "engine/dataset.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core {

enum class TFindResult : std::uint8_t {
    frSourceEmpty,      // the destination record has no partner in the source
    frDestinationEmpty, // the source record has no partner in the destination
    frValueNotEquals,   // the paired records differ in a compared field
};

class TDBCompare;
using TOnFindEvent = std::function<void(TDBCompare &sender, TFindResult findResult)>;
using TOnProcEvent = std::function<void(TDBCompare &sender, std::uint8_t process)>;
using TOnMoveEvent = std::function<void(TDBCompare &sender)>;

// A merge walk over two datasets that stand in the same order of their key fields: every key
// ascending, texts by byte value, numbers by amount, False before True. Locate mode stops at
// the first difference; continuous mode walks to the end and reports every difference.
//
// Key and compared field pairs are entries "source;destination". The walk never buffers: each
// step reads the key (and compared) fields of the two current records. With OrderByKeys on,
// a dataset that is not in the walk's order is ordered by its key fields before the walk.
// A continuous walk over a table that reads faster in its stored order takes that order
// unchecked and checks it as it goes: a record found out of order makes the walk order that
// table by its keys and start over (OnRestart).
class TDBCompare {
public:
    TDBCompare();
    ~TDBCompare();
    TDBCompare(const TDBCompare &) = delete;
    TDBCompare &operator=(const TDBCompare &) = delete;

    engine::Dataset *SourceDS() const { return m_source; }
    void SetSourceDS(engine::Dataset *dataset) { m_source = dataset; }
    engine::Dataset *DestDS() const { return m_dest; }
    void SetDestDS(engine::Dataset *dataset) { m_dest = dataset; }
    // A dataset is going away: the reference to it is cleared.
    void Notification(const engine::Dataset *removed);

    const std::vector<std::string> &KeyNames() const { return m_keyNames; }
    void SetKeyNames(const std::vector<std::string> &names) { m_keyNames = names; }
    const std::vector<std::string> &CompareFieldNames() const { return m_compareFieldNames; }
    void SetCompareFieldNames(const std::vector<std::string> &names)
    {
        m_compareFieldNames = names;
    }

    // False: locate mode (stop at the first difference); true: continuous mode.
    bool ContinueLocate() const { return m_continueLocate; }
    void SetContinueLocate(bool on) { m_continueLocate = on; }

    // Before a walk, order each dataset by its key fields unless it already stands in the
    // walk's order. A dataset whose own order cannot give the walk's order (a numeric key
    // compared with a text field, say) makes the walk fail with a message naming it.
    bool OrderByKeys() const { return m_orderByKeys; }
    void SetOrderByKeys(bool on) { m_orderByKeys = on; }

    // Events; an unset event is skipped.
    TOnFindEvent OnFind;    // a difference, both datasets still on the records concerned
    TOnFindEvent AfterFind; // the same difference after the walk has moved past it
    TOnProcEvent OnProcess; // progress every 50 counted steps
    TOnMoveEvent OnFirst;   // FindFirst: both datasets on their first records
    TOnMoveEvent OnLast;    // FindLast: both datasets on their last records
    // A continuous walk starts over after ordering a dataset: what it reported is void.
    TOnMoveEvent OnRestart;
    // Lets pending user-interface work run (called with every progress report), so that a
    // stop command can reach a running walk.
    std::function<void()> ProcessMessages;

    void FindFirst();
    void FindNext();
    void FindPrior();
    void FindLast();
    // Ends a running walk after its current step (or the next walk after its first step).
    void Stop() { m_stopRequest = true; }

    // The step counter of the last walk (records paired or passed on the destination side).
    std::int64_t Steps() const { return m_steps; }

    // The comparison of one pair of fields on the current records: the source comes first,
    // both are equal, or the destination comes first.
    enum class Outcome : std::int8_t { SourceFirst = -1, Equal = 0, DestFirst = 1 };
    static Outcome ComparePair(const engine::Field &source, const engine::Field &dest);

private:
    struct Pair {
        std::string sourceName, destName;
        engine::Field *source = nullptr; // looked up on first use within a walk
        engine::Field *dest = nullptr;
    };

    // Checks one dataset's key order record by record during a walk.
    class OrderWatch;

    // watchOrder: a dataset may be taken in its stored order and checked during the walk.
    bool Prepare(bool watchOrder = false);
    // A continuous walk from the first (forward) or last records, started over when a watched
    // dataset turns out not to stand in the walk's order.
    void WalkWhole(bool forward);
    void Walk(bool forward);
    void Move(engine::Dataset &dataset, bool forward);
    void CheckOrder(int side, bool forward);
    Outcome CompareEntry(Pair &pair);
    void Report(TFindResult result, engine::Dataset &moving, bool forward);
    void OrderIfNeeded(engine::Dataset &dataset, bool sourceSide, bool storageOrder);
    // OrderIfNeeded for one side of Prepare, skipped while the dataset and the key fields are
    // as they were when that side was last found in order (a step in locate mode would read
    // both tables whole otherwise).
    void OrderSideIfNeeded(int side, bool storageOrder);
    std::unique_ptr<OrderWatch> WatchOf(engine::Dataset &dataset, bool sourceSide);

    engine::Dataset *m_source = nullptr;
    engine::Dataset *m_dest = nullptr;
    std::vector<std::string> m_keyNames;
    std::vector<std::string> m_compareFieldNames;
    std::vector<Pair> m_keys, m_fields;
    bool m_continueLocate = false;
    bool m_orderByKeys = false;
    bool m_stopRequest = false;
    std::int64_t m_steps = 0;
    std::unique_ptr<OrderWatch> m_watch[2]; // source, destination: set while watched
    bool m_moved[2] = {true, true};         // the side stands on a record not yet checked
    struct OrderChecked {
        std::uint64_t dataVersion = 0; // of the dataset found in order (never 0 for one)
        std::vector<std::string> keyNames;
    };
    OrderChecked m_orderChecked[2];
};

} // namespace vellum::core
