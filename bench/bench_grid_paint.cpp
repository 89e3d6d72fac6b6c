// The search grid's frame (as the listing window shows a table: read-only, search on) over the
// 10,000,000-record dBASE table of bench/big_table, 1000 x 700 offscreen: the first painted
// frame after SetDataset, a jump to the last record and its
// paint, 1,000 pages down with a paint each, and the process's resident memory against the
// table's file size. Prints the figures; judges nothing.
#include "big_table.h"
#include "gui/grids/fr_lx_grid.h"
#include "gui/grids/lx_db_search_grid.h"

#include <QApplication>
#include <QKeyEvent>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PressKey(QWidget &widget, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace vellum;
    bench::MakeBigTable();
    const double fileMb =
        static_cast<double>(std::filesystem::file_size(bench::BigTablePath())) / (1024.0 * 1024.0);

    engine::DbfDataset ds;
    bench::OpenBigTableReadOnly(ds);
    gui::TFR_LxGrid frame;
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    gui::TLxDBSearchGrid &grid = *frame.MyDBSearchGrid();

    auto start = Clock::now();
    frame.SetDataset(&ds);
    frame.SetGridReadonly(true);
    QApplication::processEvents();
    frame.repaint();
    const double firstPaint = MillisecondsSince(start);

    start = Clock::now();
    ds.Last();
    QApplication::processEvents();
    grid.viewport()->repaint();
    const double lastRecord = MillisecondsSince(start);
    const long long lastRow = grid.currentIndex().row();

    ds.First();
    QApplication::processEvents();
    grid.setFocus();
    start = Clock::now();
    for (int page = 0; page < 1000; ++page) {
        PressKey(grid, Qt::Key_PageDown);
        grid.viewport()->repaint();
    }
    const double pages = MillisecondsSince(start);

    // The same split into its two halves: the moves alone, then the paints alone.
    start = Clock::now();
    for (int page = 0; page < 1000; ++page)
        PressKey(grid, Qt::Key_PageDown);
    const double moves = MillisecondsSince(start);
    start = Clock::now();
    for (int page = 0; page < 1000; ++page)
        grid.viewport()->repaint();
    const double paints = MillisecondsSince(start);

    std::printf("records                    %lld\n",
                static_cast<long long>(bench::BigTableRecordCount()));
    std::printf("first paint                %8.1f ms\n", firstPaint);
    std::printf("last record + paint        %8.1f ms (row %lld)\n", lastRecord, lastRow);
    std::printf("1000 pages down + paints   %8.1f ms (record %lld)\n", pages,
                static_cast<long long>(ds.RecNo()));
    std::printf("  of which moves ~%.1f ms, paints ~%.1f ms (measured apart)\n", moves, paints);
    std::printf("resident memory            %8.1f MB (%.2f x the file's %.1f MB; %.1f MB anon)\n",
                bench::ResidentMb(), bench::ResidentMb() / fileMb, fileMb,
                bench::AnonymousResidentMb());
    return 0;
}
