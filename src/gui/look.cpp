// Look schemes mapped onto Qt widgets: palettes and fonts only, so the platform style keeps
// drawing the controls; scroll bars get a proxy of the platform style for their size and the
// flat form.
#include "gui/look.h"

#include "gui/guarded.h"

#include "gui/save_form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QToolTip>

#include <map>

namespace vellum::gui {

namespace {

// Marks every widget that SetLook touched, so that ResetLook restores only those.
constexpr const char *kStyledProperty = "vellumLookApplied";
// A dynamic property that ApplyHints writes and HintFilter reads.
constexpr const char *kShowHintProperty = "ShowHint";

// The platform style with the scroll bar width of the scheme and, for the flat form, scroll
// bars painted as plain areas without bevels.
class ScrollBarStyle : public QProxyStyle {
public:
    ScrollBarStyle(int extent, bool flat) : m_extent(extent), m_flat(flat) {}
    bool Flat() const { return m_flat; }

    // Only the scroll bar extent is overridden, and only when it is positive. An extent of 0 keeps
    // the platform's width.
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent && m_extent > 0)
            return m_extent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        // Anything other than a flat scroll bar with a slider option is drawn by the platform
        // style unchanged.
        if (control != CC_ScrollBar || !m_flat || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QPalette &pal = bar->palette;
        // The groove takes the Window colour and the slider the Mid colour. ApplyScrollBars sets
        // these to the lightened control colour and the control colour darkened by 130.
        painter->fillRect(bar->rect, pal.color(QPalette::Window));
        const QRect slider = subControlRect(control, bar, SC_ScrollBarSlider, widget);
        painter->fillRect(slider, pal.color(QPalette::Mid));
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const std::pair<SubControl, PrimitiveElement> arrows[] = {
            {SC_ScrollBarSubLine, horizontal ? PE_IndicatorArrowLeft : PE_IndicatorArrowUp},
            {SC_ScrollBarAddLine, horizontal ? PE_IndicatorArrowRight : PE_IndicatorArrowDown}};
        for (const auto &[sub, arrow] : arrows) {
            QStyleOption arrowOption(*bar);
            // Each arrow is drawn 2 pixels inside its button area, coloured by WindowText through
            // the ButtonText role that the arrow primitive uses.
            arrowOption.rect = subControlRect(control, bar, sub, widget).adjusted(2, 2, -2, -2);
            arrowOption.palette.setColor(QPalette::ButtonText, pal.color(QPalette::WindowText));
            drawPrimitive(arrow, &arrowOption, painter, widget);
        }
    }

private:
    int m_extent;
    bool m_flat;
};

// Keeps one style per (extent, flat) pair, created on first request and parented to the
// application. Every scroll bar with the same settings therefore shares one instance, and
// instances are never deleted before the application.
QStyle *ScrollStyle(int extent, bool flat)
{
    static std::map<std::pair<int, bool>, ScrollBarStyle *> styles;
    auto &style = styles[{extent, flat}];
    if (!style) {
        style = new ScrollBarStyle(extent, flat);
        style->setParent(qApp); // lives as long as the application
    }
    return style;
}

// Swallows tool tips of widgets whose hints are off.
class HintFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true consumes the tool tip event so that the widget never shows its tip. Every
    // other event passes through. A widget without the property reads false and is silenced.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && !watched->property(kShowHintProperty).toBool()) {
            QToolTip::hideText();
            return true;
        }
        return false;
    }
};

HintFilter &Hints()
{
    // One filter is shared by all windows. It is created on first use and owned by the
    // application.
    static auto *filter = new HintFilter(qApp);
    return *filter;
}

bool NameHasTool(const QObject &object)
{
    // A case-sensitive substring test on the object name and on the form class name. For example,
    // "FAlt_ToolBox" matches but "toolbox" does not.
    return object.objectName().contains(QLatin1String("Tool")) ||
           FormClassName(&object).contains(QLatin1String("Tool"));
}

bool IsClass(const QObject &object, const char *name)
{
    // Matches either the form class name or the Qt class hierarchy under the vellum::gui
    // namespace. For example, "TAdvancedPanel" is checked as "vellum::gui::TAdvancedPanel".
    return FormClassName(&object) == QLatin1String(name) ||
           object.inherits((QByteArray("vellum::gui::") + name).constData());
}

bool OwnLook(const QWidget &widget)
{
    // Walks up through the parents, including the widget's own top-level window but not beyond it.
    // Either the "ownLook" property or a script editor anywhere on that path exempts the widget.
    for (const QWidget *w = &widget; w; w = w->parentWidget()) {
        if (w->property("ownLook").toBool() || w->inherits("QsciScintilla"))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Sets a declared property only (the panels and scrollers declare theirs).
void SetDeclared(QObject &object, const char *name, const QVariant &value)
{
    // A dynamic property is never created here. Only classes that declare the property receive the
    // value.
    if (object.metaObject()->indexOfProperty(name) >= 0)
        object.setProperty(name, value);
}

QColor Mix(const QColor &a, const QColor &b)
{
    // A per-channel average that ignores alpha. For example, (0,0,0) and (200,100,50) give
    // (100,50,25).
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Every role from the scheme's control colour and font colour.
QPalette SchemePalette(const QColor &back, const QColor &text)
{
    // Window and button roles start from the control colour and the text roles from the font
    // colour. Disabled text is half way between the two.
    QPalette p(back, back);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, text);
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::AlternateBase, Lighten(back, 16));
    p.setColor(QPalette::PlaceholderText, Mix(text, back));
    const QPalette app = QApplication::palette();
    // Selection and tool tip colours come from the application palette, so these keep the
    // platform's look under every scheme.
    p.setColor(QPalette::Highlight, app.color(QPalette::Highlight));
    p.setColor(QPalette::HighlightedText, app.color(QPalette::HighlightedText));
    p.setColor(QPalette::ToolTipBase, app.color(QPalette::ToolTipBase));
    p.setColor(QPalette::ToolTipText, app.color(QPalette::ToolTipText));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Mix(text, back));
    return p;
}

void SetLook(QWidget &w, const QPalette &palette, const QFont *font)
{
    w.setPalette(palette);
    // A null font leaves the widget's font as it is. ApplyScrollBars relies on this for scroll
    // bars.
    if (font)
        w.setFont(*font);
    w.setProperty(kStyledProperty, true);
}

// The platform's look back on a window that had a scheme.
void ResetLook(QWidget &window)
{
    // The window itself is included. Each styled widget gets a default-constructed palette and
    // font, and its mark is cleared so that a second reset passes over it.
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *w : widgets) {
        if (!w->property(kStyledProperty).toBool())
            continue;
        w->setPalette(QPalette());
        w->setFont(QFont());
        w->setProperty(kStyledProperty, QVariant());
        if (auto *mdi = qobject_cast<QMdiArea *>(w))
            mdi->setBackground(QApplication::palette().brush(QPalette::Dark));
        if (auto *bar = qobject_cast<QScrollBar *>(w))
            bar->setStyle(nullptr);
    }
}

// One control by its kind.
void ApplyKind(QWidget &w, const core::LookScheme &s, const LookSettings &look, const QFont &font)
{
    // The first matching kind wins, so the order matters. QTableWidget derives from QTableView,
    // which derives from QAbstractItemView, so each narrower class must be tested before its base.
    const QColor text = ToQColor(s.fontColor);
    const QColor norm = ToQColor(s.normColor);
    const QColor app = ToQColor(s.appBgColor);
    const QPalette base = SchemePalette(norm, text);

    if (auto *mdi = qobject_cast<QMdiArea *>(&w)) {
        SetLook(w, base, &font);
        mdi->setBackground(app);
        return;
    }
    if (qobject_cast<QToolBox *>(&w)) { // the outlook bar
        QPalette p = base;
        p.setColor(QPalette::Window, app);
        p.setColor(QPalette::Base, app);
        SetLook(w, p, &font);
        return;
    }
    if (qobject_cast<QHeaderView *>(&w)) { // grid titles
        SetLook(w, base, &font);
        return;
    }
    if (qobject_cast<QTableWidget *>(&w)) { // string grid
        SetLook(w, base, &font);
        return;
    }
    if (auto *grid = qobject_cast<QTableView *>(&w)) { // data grid
        // Data grids use a lighter background with alternating row colours. Selected cells take
        // the inverted lightened control colour with inverted text.
        const QColor back = Lighten(norm, 64);
        QPalette p = base;
        p.setColor(QPalette::Base, back);
        p.setColor(QPalette::AlternateBase, ToQColor(s.gridRowColor));
        p.setColor(QPalette::Button, norm); // fixed cells
        p.setColor(QPalette::Mid, ToQColor(s.gridColor));
        p.setColor(QPalette::Highlight, ToQColor(core::Invert(core::Lighten(s.normColor, 64))));
        p.setColor(QPalette::HighlightedText, ToQColor(core::Invert(s.fontColor)));
        SetLook(w, p, &font);
        grid->setAlternatingRowColors(true);
        grid->setProperty("gridColor", ToQColor(s.gridColor));
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(&w)) {
        QPalette p = base;
        // Drive, folder and file lists stand out a little from the other lists.
        if (qobject_cast<QFileSystemModel *>(view->model()))
            p.setColor(QPalette::Base, Lighten(norm, 64));
        SetLook(w, p, &font);
        return;
    }
    // Editors, spin boxes, combo boxes and text areas all take the base scheme palette.
    if (qobject_cast<QLineEdit *>(&w) || qobject_cast<QAbstractSpinBox *>(&w) ||
        qobject_cast<QComboBox *>(&w) || qobject_cast<QPlainTextEdit *>(&w) ||
        qobject_cast<QTextEdit *>(&w)) {
        SetLook(w, base, &font);
        return;
    }
    if (qobject_cast<QLabel *>(&w)) {
        w.setAutoFillBackground(false); // transparent
        SetLook(w, base, &font);
        return;
    }
    if (auto *splitter = qobject_cast<QSplitter *>(&w)) {
        splitter->setHandleWidth(5);
        SetLook(w, base, &font);
        return;
    }
    if (qobject_cast<QToolBar *>(&w) || qobject_cast<QMenuBar *>(&w) || qobject_cast<QMenu *>(&w) ||
        qobject_cast<QTabBar *>(&w) || qobject_cast<QTabWidget *>(&w) ||
        qobject_cast<QStatusBar *>(&w) || qobject_cast<QAbstractButton *>(&w)) {
        SetLook(w, base, &font);
        return;
    }
    if (IsClass(w, "TAdvancedPanel")) {
        // The panel and the scroller receive values only through SetDeclared, so classes without
        // these properties are unaffected.
        SetDeclared(w, "GradientToColor", look.gradientColor);
        SetLook(w, base, &font);
        return;
    }
    if (IsClass(w, "TAdvancedScroller")) {
        // A wallpaper counts only when it is shown and a path is set. Without one, the scroller
        // gets an empty pixmap and a horizontal gradient instead.
        const bool picture = look.wallpaperShown && !look.wallpaper.isEmpty();
        SetDeclared(w, "Bitmap", picture ? QPixmap(look.wallpaper) : QPixmap());
        SetDeclared(w, "Horizontal", !picture);
        SetDeclared(w, "GradientToColor", look.gradientColor);
        SetLook(w, base, &font);
        return;
    }
    // Every other control takes the window colour of the scheme.
    SetLook(w, base, &font);
}

} // namespace

QColor ToQColor(core::Rgb colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

core::Rgb FromQColor(const QColor &colour)
{
    // Converting to RGB first gives correct channels for colours specified in other models. Alpha
    // is dropped.
    const QColor rgb = colour.toRgb();
    return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
            static_cast<std::uint8_t>(rgb.blue())};
}

QColor Lighten(const QColor &colour, int n)
{
    return ToQColor(core::Lighten(FromQColor(colour), n));
}

bool IsToolWindow(const QWidget &widget)
{
    // True when either the widget itself or its top-level window counts as a tool.
    return NameHasTool(widget) || NameHasTool(*widget.window());
}

void ApplyLook(QWidget &window, const LookSettings &look)
{
    WaitCursor wait;
    // Without a scheme, the window is returned to the platform's look, and scroll bars and hints
    // are left as they are.
    if (!look.scheme) {
        ResetLook(window);
        return;
    }
    const core::LookScheme &s = *look.scheme;
    const bool tool = IsToolWindow(window);
    QFont font(QString::fromStdString(tool ? s.toolFontName : s.normFontName));
    // Tool windows use the scheme's tool font. A size below 1 is raised to 1.
    font.setPointSize(std::max(1, tool ? s.toolFontSize : s.normFontSize));
    const QColor norm = ToQColor(s.normColor);
    const QPalette base = SchemePalette(norm, ToQColor(s.fontColor));

    QPalette own = base;
    if (qobject_cast<QMainWindow *>(&window)) {
        // Around the toolbars: a light form of the control colour over a wallpaper, else the
        // gradient colour.
        own.setColor(QPalette::Window, look.wallpaperShown && !look.wallpaper.isEmpty()
                                           ? Lighten(norm, 128)
                                           : look.gradientColor);
    }
    SetLook(window, own, &font);

    for (QWidget *w : window.findChildren<QWidget *>()) {
        // Windows of their own (tool windows, dialogs) get their own pass.
        if (w->window() != window.window() || OwnLook(*w))
            continue;
        ApplyKind(*w, s, look, font);
    }
    // Scroll bars come last so that their palette replaces the one ApplyKind gave them.
    ApplyScrollBars(window, look, tool);
}

// Without a scheme, this does nothing.
void ApplyScrollBars(QWidget &control, const LookSettings &look, bool toolWindow)
{
    if (!look.scheme)
        return;
    const core::LookScheme &s = *look.scheme;
    const int size = toolWindow ? s.toolScrSize : s.scrSize;
    QPalette p = SchemePalette(ToQColor(s.normColor), ToQColor(s.fontColor));
    const QColor back = Lighten(ToQColor(s.normColor), 64);
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Button, back);
    p.setColor(QPalette::Mid, ToQColor(s.normColor).darker(130));
    for (auto *view : control.findChildren<QAbstractItemView *>()) {
        if (OwnLook(*view))
            continue;
        // Item views switch to per-pixel scrolling.
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    for (QScrollBar *bar : control.findChildren<QScrollBar *>()) {
        if (OwnLook(*bar))
            continue;
        bar->setTracking(true);
        bool flat = s.scrStyle == core::ScrollBarStyle::Flat;
        // With the style left unchanged, a bar stays flat only if it already carries a flat
        // ScrollBarStyle. For example, such a bar with size 0 gets ScrollStyle(0, true).
        if (s.scrStyle == core::ScrollBarStyle::Unchanged)
            flat = bar->style() && dynamic_cast<ScrollBarStyle *>(bar->style()) &&
                   static_cast<ScrollBarStyle *>(bar->style())->Flat();
        // Only when neither a size nor the flat form is needed does the bar go back to the
        // application style.
        if (size > 0 || flat)
            bar->setStyle(ScrollStyle(size, flat));
        else
            bar->setStyle(nullptr);
        SetLook(*bar, p, nullptr);
    }
}

// Marks the window and each current child, and installs the shared filter on them. Widgets created
// later get neither the mark nor the filter.
void ApplyHints(QWidget &window, bool show)
{
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *w : widgets) {
        w->setProperty(kShowHintProperty, show);
        w->installEventFilter(&Hints());
    }
}

} // namespace vellum::gui
