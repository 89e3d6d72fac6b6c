// TSdfTextView ("SynESample"): the SDF file as read-only text in a fixed-pitch font, with line
// numbers in a gutter and the field boundaries drawn over the text as silver lines. It tells
// where each character column stands, for the ruler above it.
#pragma once

#include <QPlainTextEdit>

#include <vector>

namespace vellum::gui {

class TSdfTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSdfTextView(QWidget *parent = nullptr);

    // The gutter's line numbers: how many digits, and whether they have leading zeros.
    void SetGutter(int digits, bool leadingZeros);
    int GutterDigits() const { return m_digits; }
    // The boundaries (character columns from 1 after which a field ends); 0 is none.
    void SetPositions(const std::vector<int> &positions);

    double CharWidth() const;
    // The left edge of a character column (from 1) in the viewport's coordinates.
    double ColumnLeft(int column) const;
    // The character column (from 1) under a viewport x, counting the scrolled-away columns.
    int ColumnAt(double x) const;
    // Scrolls the text by whole columns (negative: to the left).
    void ScrollColumns(int columns);

    // The gutter's width for the current digits.
    int GutterWidth() const;
    void PaintGutter(QPaintEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_gutter;
    int m_digits = 3;
    bool m_leadingZeros = false;
    std::vector<int> m_positions;
};

} // namespace vellum::gui
