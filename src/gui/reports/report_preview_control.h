// TFURQRPreview: shows one page of a report at a zoom, scrolled with the scroll bars, the
// W/S/A/D keys (with Ctrl: to the ends; S and W at an end turn the page) and by dragging the
// page with the mouse. Only the page on show is laid out and drawn.
#pragma once

#include "core/reports/report_page.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

namespace vellum::gui {

class TFURQRPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TFURQRPreview(QWidget *parent = nullptr);

    // The report shown (not owned; nullptr shows nothing). Shows its first page.
    void SetReport(const core::ReportDocument *report);
    const core::ReportDocument *Report() const { return m_report; }
    int PageCount() const;

    // The page on show, from 1.
    int PageNumber() const { return m_page + 1; }
    void ShowPage(int number);
    // Shows the page with its bottom end in view (W at the top of the next page).
    void ShowPageAtBottom(int number);

    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    // The zoom at which the whole page, or its width, fits the view.
    int FitZoom() const;
    int WidthZoom() const;

    // The page as drawn at the zoom, for checks.
    const QImage &PageImage() const { return m_image; }

signals:
    void pageChanged(int number);
    void zoomChanged(int percent);
    // A page could not be read (its records changed or went away); the page shows empty.
    void errorOccurred(const QString &message);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Render();
    void UpdateScrollBars();
    QSize PageSize(int zoom) const;
    double DotsPerMm(int zoom) const;

    const core::ReportDocument *m_report = nullptr;
    core::ReportPage m_layout; // the page on show
    QImage m_image;
    int m_page = 0;
    int m_zoom = 100;
    QPoint m_dragStart{-1, -1};
};

} // namespace vellum::gui
