/*
 * Wraps QScintilla as the program's code editor. The constructor sets a fixed-pitch font, the
 * line-number margin, a hidden breakpoint gutter, the line markers and a text-colour indicator. It
 * also wires typed characters to completion, margin clicks to GutterClicked, line-count changes to
 * margin fitting and caret moves to CaretPlaceChanged. The breakpoint, active and error lines are
 * kept as line numbers from 1; each setter stores its value and calls PaintLineMarks, which clears
 * all marks and redraws them from KindOfLine. SetLanguage swaps the lexer and its colours, and
 * StyledRuns with StyleTable hand the coloured text and its style colours to the exporters.
 */
#include "gui/editor/code_editor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>

#include <QFontDatabase>

#include <algorithm>

namespace vellum::gui {

namespace {

// Markers: the gutter's breakpoint sign, then one background per kind of marked line.
constexpr int kMarkBreakpointSign = 0;
// The background markers follow LineKind minus one (Breakpoint 1, Active 2, ActiveBreakpoint 3,
// Error 4), the same offset used to index kLineColours.
constexpr int kMarkFirstBackground = 1;
// The indicator that gives a marked line its text colour.
constexpr int kLineTextIndicator = 8;
// Margin 0 holds the line numbers and margin 1 is the breakpoint gutter.
constexpr int kGutterMargin = 1;

struct LineColours {
    QColor fore;
    QColor back;
};

// Breakpoint lines white on red; the active line white on blue, red on white when it also
// holds a breakpoint; the error line white on dark red.
const LineColours kLineColours[] = {
    {Qt::white, Qt::red},                  // Breakpoint
    {Qt::white, Qt::blue},                 // Active
    {Qt::red, Qt::white},                  // ActiveBreakpoint
    {Qt::white, QColor(0x80, 0x00, 0x00)}, // Error
};

// QColor::rgb() is 0xAARRGGBB; the mask drops the alpha byte, so opaque red 0xffff0000 becomes
// 0xff0000, still in RGB order unlike ToRgbBgr.
core::script::Rgb ToRgb(const QColor &c)
{
    return static_cast<core::script::Rgb>(c.rgb() & 0xffffff);
}

// Scintilla's colour values are 0xBBGGRR.
unsigned ToRgbBgr(const QColor &c)
{
    // For the dark red (0x80, 0, 0), this gives 0x000080.
    return static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
           (static_cast<unsigned>(c.blue()) << 16);
}

// The colours of the two colourings: SQL comments green, identifiers navy, numbers blue,
// strings purple; Pascal comments grey, numbers blue, hexadecimal numbers green, strings and
// characters fuchsia, assembler lime. Comments are not italic.
void SetLexerColours(QsciLexer &lexer, CodeEditor::Language language)
{
    const QColor green(0x00, 0x80, 0x00), navy(0x00, 0x00, 0x80), blue(0x00, 0x00, 0xff),
        purple(0x80, 0x00, 0x80), grey(0x80, 0x80, 0x80), fuchsia(0xff, 0x00, 0xff),
        lime(0x00, 0xff, 0x00);
    // The style and colour pairs are collected per language and then applied in one loop; the
    // comment styles are also kept in their own list so their fonts can be made upright
    // afterwards.
    std::vector<std::pair<int, QColor>> colours;
    std::vector<int> comments;
    if (language == CodeEditor::Language::Sql) {
        comments = {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                    QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment};
        for (int c : comments)
            colours.push_back({c, green});
        colours.push_back({QsciLexerSQL::Identifier, navy});
        colours.push_back({QsciLexerSQL::Number, blue});
        colours.push_back({QsciLexerSQL::SingleQuotedString, purple});
        colours.push_back({QsciLexerSQL::DoubleQuotedString, purple});
    } else {
        comments = {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis,
                    QsciLexerPascal::CommentLine};
        for (int c : comments)
            colours.push_back({c, grey});
        colours.push_back({QsciLexerPascal::Number, blue});
        colours.push_back({QsciLexerPascal::HexNumber, green});
        colours.push_back({QsciLexerPascal::SingleQuotedString, fuchsia});
        colours.push_back({QsciLexerPascal::Character, fuchsia});
        colours.push_back({QsciLexerPascal::Asm, lime});
    }
    for (const auto &[style, colour] : colours)
        lexer.setColor(colour, style);
    // Each comment style's own font is fetched, so only the italic flag changes and the family and
    // size set by SetLanguage stay.
    for (int c : comments) {
        QFont f = lexer.font(c);
        f.setItalic(false);
        lexer.setFont(f, c);
    }
}

} // namespace

CodeEditor::CodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    setMarginsFont(font);
    setMarginType(0, QsciScintilla::NumberMargin);
    setMarginLineNumbers(0, true);
    // Width 0 hides the gutter until SetBreakpointGutter opens it.
    setMarginWidth(1, 0);
    setWrapMode(QsciScintilla::WrapNone);
    setEolMode(QsciScintilla::EolUnix);
    setUtf8(true);
    setAutoIndent(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(0xf0, 0xf4, 0xff));
    // The breakpoint gutter (hidden until asked for) and the marks of special lines.
    markerDefine(QsciScintilla::Circle, kMarkBreakpointSign);
    setMarkerBackgroundColor(Qt::red, kMarkBreakpointSign);
    setMarkerForegroundColor(QColor(0x80, 0, 0), kMarkBreakpointSign);
    // There is one background marker per kLineColours entry, numbered from kMarkFirstBackground.
    for (int k = 0; k < 4; ++k) {
        markerDefine(QsciScintilla::Background, kMarkFirstBackground + k);
        setMarkerBackgroundColor(kLineColours[k].back, kMarkFirstBackground + k);
    }
    setMarginType(kGutterMargin, QsciScintilla::SymbolMargin);
    // Only the circle shows in the gutter and no marker shows in the number margin; the background
    // markers colour the text area instead.
    setMarginMarkerMask(kGutterMargin, 1 << kMarkBreakpointSign);
    setMarginMarkerMask(0, 0);
    indicatorDefine(QsciScintilla::TextColorIndicator, kLineTextIndicator);
    // Each stretch of the indicator carries its own text colour as its value.
    SendScintilla(SCI_INDICSETFLAGS, kLineTextIndicator, SC_INDICFLAG_VALUEBEFORE);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { OfferCompletion(); });
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit GutterClicked(line + 1); });
    FitLineNumberMargin();
    connect(this, &QsciScintilla::linesChanged, this, [this] { FitLineNumberMargin(); });
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int, int) { emit CaretPlaceChanged(CaretPlaceText()); });
}

void CodeEditor::SetLanguage(Language language)
{
    m_language = language;
    QsciLexer *lexer = nullptr;
    switch (language) {
    case Language::Sql:
        lexer = new QsciLexerSQL(this);
        break;
    case Language::Pascal:
        lexer = new QsciLexerPascal(this);
        break;
    case Language::Plain:
        break;
    }
    // The old lexer is deleted only after setLexer has replaced it. Plain passes null, which
    // removes the colouring. The completion words live in m_completionWords, so they survive the
    // swap.
    QsciLexer *old = this->lexer();
    if (lexer) {
        lexer->setDefaultFont(font());
        lexer->setFont(font());
        SetLexerColours(*lexer, language);
    }
    setLexer(lexer);
    delete old;
    // The margins font and width are set again after the lexer change, so the number margin keeps
    // the editor's font and fits the text.
    setMarginsFont(font());
    FitLineNumberMargin();
}

QString CodeEditor::PlainText() const
{
    // CR LF pairs are replaced before lone CRs, or each pair would become two LFs and add an empty
    // line.
    QString value = text();
    value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return value;
}

void CodeEditor::SetPlainText(const QString &text)
{
    setText(text);
}

int CodeEditor::CaretLine() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

int CodeEditor::CaretColumn() const
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return index + 1;
}

QString CodeEditor::CaretPlaceText() const
{
    return QStringLiteral("%1 : %2").arg(CaretLine()).arg(CaretColumn());
}

void CodeEditor::SetCompletionWords(const QStringList &words)
{
    m_completionWords = words;
    ApplyCompletion();
}

void CodeEditor::ApplyCompletion()
{
    // Duplicates are removed only when they match exactly, so "Select" and "SELECT" both stay; the
    // case-insensitive order is the order in which matches are offered.
    m_completionWords.removeDuplicates();
    std::sort(
        m_completionWords.begin(), m_completionWords.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void CodeEditor::OfferCompletion()
{
    // The word before the caret; from its third letter the matching words are offered.
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    // pos - start is the length in bytes of the word before the caret. Nothing is offered below
    // three characters, without words, or while a list is already open, so each further keystroke
    // does not reopen it.
    const long start = SendScintilla(SCI_WORDSTARTPOSITION, static_cast<unsigned long>(pos), 1L);
    if (pos - start < 3 || m_completionWords.isEmpty() || isListActive())
        return;
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    // The prefix is the last pos - start characters before the caret column on the caret's line.
    const QString prefix = text(line).left(index).right(static_cast<int>(pos - start));
    QStringList matches;
    for (const QString &word : m_completionWords)
        if (word.startsWith(prefix, Qt::CaseInsensitive) && word.size() > prefix.size())
            matches << word;
    if (matches.isEmpty())
        return;
    // The list is matched ignoring case, uses a newline separator so words containing spaces stay
    // whole, and is told how many typed characters a chosen word replaces.
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    SendScintilla(SCI_AUTOCSETSEPARATOR, static_cast<long>('\n'));
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(pos - start),
                  matches.join(QLatin1Char('\n')).toUtf8().constData());
}

void CodeEditor::GoToLine(int line, int column)
{
    line = std::clamp(line, 1, std::max(1, lines()));
    setCursorPosition(line - 1, std::max(0, column - 1));
    ensureLineVisible(line - 1);
    setFocus();
}

void CodeEditor::SetBreakpointGutter(bool on)
{
    // The gutter is 16 pixels wide. Sensitivity is set on the number margin too, so clicks on line
    // numbers also emit GutterClicked; hiding the gutter turns both off.
    setMarginWidth(kGutterMargin, on ? 16 : 0);
    setMarginSensitivity(kGutterMargin, on);
    setMarginSensitivity(0, on);
}

void CodeEditor::SetBreakpointLines(const std::set<int> &lines)
{
    m_breakpoints = lines;
    PaintLineMarks();
}

void CodeEditor::SetActiveLine(int line)
{
    m_activeLine = line;
    if (line > 0) {
        // Keep the line away from the window's edges: centred when it is near or beyond them.
        const int first = firstVisibleLine() + 1;
        const int visible = std::max(1, static_cast<int>(SendScintilla(SCI_LINESONSCREEN)));
        if (line < first + 2 || line > first + visible - 2)
            setFirstVisibleLine(std::max(0, line - 1 - visible / 2));
        setCursorPosition(line - 1, 0);
    }
    PaintLineMarks();
}

void CodeEditor::SetErrorLine(int line)
{
    m_errorLine = line;
    PaintLineMarks();
}

CodeEditor::LineKind CodeEditor::KindOfLine(int line) const
{
    const bool breakpoint = m_breakpoints.count(line) > 0;
    if (line == m_activeLine && line > 0)
        return breakpoint ? ActiveBreakpoint : Active;
    if (breakpoint)
        return Breakpoint;
    if (line == m_errorLine && line > 0)
        return Error;
    return Ordinary;
}

QColor CodeEditor::LineForeground(int line) const
{
    const LineKind kind = KindOfLine(line);
    // Ordinary is 0 and has no table entry, hence kind - 1.
    return kind == Ordinary ? color() : kLineColours[kind - 1].fore;
}

QColor CodeEditor::LineBackground(int line) const
{
    const LineKind kind = KindOfLine(line);
    return kind == Ordinary ? paper() : kLineColours[kind - 1].back;
}

void CodeEditor::PaintLineMarks()
{
    // A full repaint: every marker and every stretch of the text-colour indicator in the document
    // is removed before the current lines are drawn again.
    markerDeleteAll();
    SendScintilla(SCI_SETINDICATORCURRENT, kLineTextIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    // The set merges a line that is at once breakpoint, active or error into one entry.
    std::set<int> marked = m_breakpoints;
    if (m_activeLine > 0)
        marked.insert(m_activeLine);
    if (m_errorLine > 0)
        marked.insert(m_errorLine);
    for (int line : marked) {
        // Lines past the end, such as a breakpoint left after the text was shortened, are skipped
        // but stay in m_breakpoints, so they are drawn again if the text grows back.
        if (line > lines())
            continue;
        if (m_breakpoints.count(line))
            markerAdd(line - 1, kMarkBreakpointSign);
        const LineKind kind = KindOfLine(line);
        markerAdd(line - 1, kMarkFirstBackground + kind - 1);
        // The text colour: an indicator value holds the colour of its stretch of text.
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, line - 1);
        const QColor fore = kLineColours[kind - 1].fore;
        // SC_INDICVALUEBIT marks the value as a colour in Scintilla's BGR order; the fill runs
        // from the line start to its end, without the line break.
        SendScintilla(SCI_SETINDICATORVALUE, SC_INDICVALUEBIT | static_cast<long>(ToRgbBgr(fore)));
        SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
    }
}

std::vector<core::script::StyledRun> CodeEditor::StyledRuns()
{
    // The whole document is coloured first so that SCI_GETSTYLEAT is correct for text never drawn.
    // The runs are built byte by byte over UTF-8, merging adjacent bytes of one style, so an empty
    // text gives no runs.
    SendScintilla(SCI_COLOURISE, 0L, -1L);
    const QByteArray bytes = text().toUtf8();
    std::vector<core::script::StyledRun> runs;
    for (int i = 0; i < bytes.size(); ++i) {
        const int style = static_cast<int>(SendScintilla(SCI_GETSTYLEAT, i));
        if (runs.empty() || runs.back().style != style)
            runs.push_back({style, {}});
        runs.back().text += bytes[i];
    }
    return runs;
}

std::map<int, core::script::TextStyle> CodeEditor::StyleTable() const
{
    std::map<int, core::script::TextStyle> styles;
    QsciLexer *lex = lexer();
    // All 128 style numbers are scanned and those the lexer does not describe are skipped; without
    // a lexer only style 0 is reported, in the editor's own colours.
    for (int style = 0; style < 128; ++style) {
        core::script::TextStyle s;
        if (lex) {
            if (lex->description(style).isEmpty())
                continue;
            s.fore = ToRgb(lex->color(style));
            s.back = ToRgb(lex->paper(style));
            s.bold = lex->font(style).bold();
            s.italic = lex->font(style).italic();
        } else {
            if (style > 0)
                break;
            s.fore = ToRgb(color());
            s.back = ToRgb(paper());
        }
        styles[style] = s;
    }
    return styles;
}

void CodeEditor::FitLineNumberMargin()
{
    // Room for one digit more than the line count has, so that the margin rarely changes.
    setMarginWidth(0, QString(QString::number(lines()).size() + 1, QLatin1Char('9')) +
                          QLatin1Char('9'));
}

} // namespace vellum::gui
