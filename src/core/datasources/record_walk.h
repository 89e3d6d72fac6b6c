// The walk over the records of an export, shared by the export formats: the status panel's
// progress, the grid suspended and its record restored, the text of a cell, the save dialog.
#pragma once

#include "core/datasources/record_transfer.h"
#include "core/interaction.h"
#include "engine/dataset.h"

#include <optional>
#include <string>
#include <vector>

namespace vellum::core::transfer {

// Keeps the status panel's text and empties it at the end, also after an error.
class Progress {
public:
    Progress(const ProgressFn &fn, std::int64_t total) : m_fn(fn), m_total(total) {}
    ~Progress()
    {
        if (m_fn) {
            try {
                m_fn(std::string());
            } catch (...) {
            }
        }
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Step(std::int64_t number, int every = 10)
    {
        if (m_fn && number % every == 0)
            m_fn("Records: " + std::to_string(m_total) + " \\ " + std::to_string(number));
    }

private:
    const ProgressFn &m_fn;
    std::int64_t m_total;
};

// Grid updates are suspended during a walk and the current record is restored after it.
class WalkGuard {
public:
    explicit WalkGuard(engine::Dataset &d) : m_d(d), m_place(d.GetBookmark())
    {
        m_d.DisableControls();
    }
    ~WalkGuard()
    {
        try {
            if (m_place.IsValid() && m_d.Active() && m_d.BookmarkValid(m_place))
                m_d.GotoBookmark(m_place);
        } catch (...) {
        }
        m_d.EnableControls();
    }
    WalkGuard(const WalkGuard &) = delete;
    WalkGuard &operator=(const WalkGuard &) = delete;

private:
    engine::Dataset &m_d;
    engine::Bookmark m_place;
};

// Calls fn for each record to export: the given ones, or all from the first.
template <class Fn>
void WalkRecords(engine::Dataset &d, const std::vector<engine::Bookmark> &records,
                 const ProgressFn &progressFn, Fn fn)
{
    if (!d.Active())
        d.Open();
    WalkGuard guard(d);
    Progress progress(progressFn, records.empty() ? d.RecordCount()
                                                  : static_cast<std::int64_t>(records.size()));
    std::int64_t number = 0;
    if (records.empty()) {
        for (d.First(); !d.Eof(); d.Next()) {
            progress.Step(++number);
            fn(number);
        }
    } else {
        for (const engine::Bookmark b : records) {
            d.GotoBookmark(b);
            progress.Step(++number);
            fn(number);
        }
    }
}

// A cell's text as exports write it: a memo's whole text, other fields' display text.
std::string CellText(const engine::Field &f);

// The file to write, asked with the save dialog (nullopt when cancelled).
std::optional<std::string> ChooseSave(Interaction &interaction, const char *ext,
                                      const char *filter);

// Rows of a line-by-line text (the CSV separator or XML) written atomically at the end.
class TextOut {
public:
    void Line(const std::string &line)
    {
        m_text += line;
        m_text += "\r\n";
    }
    std::string &Text() { return m_text; }

private:
    std::string m_text;
};

} // namespace vellum::core::transfer
