// TSdfRuler ("PtBSample"): the character ruler above the SDF text view. It numbers the visible
// columns, draws a marker after each field boundary (red for the chosen field), and turns
// clicks on its band into boundaries added or removed, drags into boundaries moved, and the
// Delete key into the chosen boundary removed.
#pragma once

#include <QWidget>

#include <vector>

namespace vellum::gui {

class TSdfTextView;

class TSdfRuler : public QWidget {
    Q_OBJECT
public:
    // The band that takes clicks, in pixels from the top.
    static constexpr int kBandTop = 4;
    static constexpr int kBandBottom = 8;

    explicit TSdfRuler(TSdfTextView *view, QWidget *parent = nullptr);

    void SetPositions(const std::vector<int> &positions);
    // The layout item shown chosen (its marker is red); -1 for none.
    void SetSelected(int index);
    // The x of the middle of a character column (from 1) and of the marker after it.
    int ColumnCenter(int column) const;
    int MarkerX(int column) const;
    // The column (from 1) under an x of the ruler.
    int ColumnAt(int x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void ColumnClicked(int column);
    void BoundaryMoved(int fromColumn, int toColumn);
    void RemoveSelected();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The viewport's left edge in the ruler's coordinates.
    int ViewportLeft() const;
    // The boundary whose marker is under x, or 0.
    int BoundaryNear(int x) const;

    TSdfTextView *m_view;
    std::vector<int> m_positions;
    int m_selected = -1;
    int m_pressColumn = 0;
    int m_dragFrom = 0; // the boundary being dragged, 0 when none
    int m_dragTo = 0;
};

} // namespace vellum::gui
