// TLxStatusBar: a status bar of owner-drawn panels identified by their text. Keyword panels
// show live values (lock keys, time, date, progress, the application's hint, a main text);
// one panel, chosen by index, takes the width that the others leave.
#pragma once

#include "gui/lock_keys.h"

#include <QDateTime>
#include <QStatusBar>

#include <functional>
#include <vector>

class QTimer;

namespace vellum::core {
class Interaction;
}

namespace vellum::gui {

enum class TStatusPanelOption {
    spoCapsPanel,
    spoNumPanel,
    spoScrollPanel,
    spoTimePanel,
    spoDatePanel,
    spoDateTimePanel,
    spoProgress,
    spoHints,
    spoMain
};
enum class TStatusProgressType { sptWindows, sptLinux, spt3DBar };

// A set of panel options: bit n stands for the option with the ordinal n.
using StatusItemSet = unsigned;
constexpr StatusItemSet StatusItem(TStatusPanelOption option)
{
    return 1u << static_cast<unsigned>(option);
}
// The keyword of an option's panel ("CAPS" ... "MAIN").
const char *PanelKeyword(TStatusPanelOption option);

struct StatusPanel {
    QString text;
    int width = 50;
    bool ownerDraw = true;
};

class TLxStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TLxStatusBar(QWidget *parent = nullptr);
    ~TLxStatusBar() override;

    // Appends or deletes keyword panels so that exactly the options of the set have one.
    void SetStatusItems(StatusItemSet items);
    StatusItemSet StatusItems() const;
    // The panel that takes the remaining width. A value that is neither 0 nor below the panel
    // count shows "Invalid index value (...<" + count + ")" and keeps the old value.
    void SetWhatIsSizing(int index);
    int WhatIsSizing() const { return m_whatIsSizing; }
    void SetProgressType(TStatusProgressType type);
    TStatusProgressType ProgressType() const { return m_progressType; }
    // Stored as at most ProgressMax; lets pending events run.
    void SetProgressPosition(int position);
    int ProgressPosition() const { return m_progressPosition; }
    // Resets the position to 0; lets pending events run.
    void SetProgressMax(int max);
    int ProgressMax() const { return m_progressMax; }
    void SetMainText(const QString &text);
    QString MainText() const { return m_mainText; }
    // Draws the panels whose text is no keyword.
    std::function<void(QPainter &painter, int panel, const QRect &rect)> OnDrawPanel;
    // Where the invalid index warning goes (a message box when none is set).
    void SetInteraction(core::Interaction *interaction) { m_interaction = interaction; }

    void AddPanel(const QString &text, int width, bool ownerDraw = true);
    void RemovePanel(int index);
    // The width of a panel (the sizing panel keeps taking what the others leave).
    void SetPanelWidth(int index, int width);
    // The text of a plain panel (one whose text is no keyword).
    void SetPanelText(int index, const QString &text);
    int PanelCount() const { return static_cast<int>(m_panels.size()); }
    const StatusPanel &Panel(int index) const { return m_panels.at(index); }
    QRect PanelRect(int index) const;
    int PanelAt(const QPoint &pos) const;

    // The percentage shown by the progress panel; the long part of the last hint.
    int ProgressPercent() const { return m_percent; }
    QString HintText() const { return m_hint; }
    LockKeyState LockKeys() const { return m_lockKeys; }

    // Reads the live values and repaints the panels whose value changed; the timer runs it
    // every 10 ms. The lock key reader can be replaced (tests, other platforms).
    void Refresh();
    void SetLockKeyReader(std::function<std::optional<LockKeyState>()> reader);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void Relayout();
    void DrawPanel(QPainter &painter, int index, const QRect &rect);
    int DrawGlyphPanel(QPainter &painter, const QRect &rect, const QString &keyword,
                       const QString &text);
    void DrawProgress(QPainter &painter, const QRect &rect);
    int IndexOf(const QString &keyword) const;
    void InvalidateKeyword(const char *keyword);
    QString TimeText() const;
    QString DateText() const;

    std::vector<StatusPanel> m_panels;
    int m_whatIsSizing = 0;
    TStatusProgressType m_progressType = TStatusProgressType::sptWindows;
    int m_progressPosition = 0;
    int m_progressMax = 100;
    int m_percent = 0;
    QString m_mainText;
    bool m_mainChanged = false;
    QString m_hint;
    QString m_appHint;
    QDateTime m_shown;
    LockKeyState m_lockKeys;
    std::function<std::optional<LockKeyState>()> m_lockReader;
    QTimer *m_timer = nullptr;
    core::Interaction *m_interaction = nullptr;
};

} // namespace vellum::gui
