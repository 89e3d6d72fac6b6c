// The import/export window's character change page: the named tables of the shared holder
// (saved to "charchg.lxh" in the output folder) and their assignment to conversion rows.
#include "gui/projects/torzs_db_impexp.h"

#include "core/encrypted_files.h"
#include "core/impexp/char_change_tables.h"
#include "core/settings.h"
#include "core/settings/ui_text_tables.h"
#include "engine/codepage.h"
#include "gui/data_module.h"
#include "gui/main_form.h"
#include "gui/message_translator.h"
#include "gui/projects/field_grids.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vellum::gui {

namespace {

// One row for each 8-bit code. Rows loaded beyond this count are dropped, and CharSaveValues
// writes all 256 rows, the empty ones included.
constexpr int kCharRows = 256;

// The character a table code stands for (its lowest 8 bits, in the tables' code page).
QString CharOfCode(const QString &code)
{
    // Text that is not a whole number counts as code 0. A number keeps only its low 8 bits, so
    // "321" shows the character of 65 and "-1" that of 255.
    bool ok = false;
    const int value = code.trimmed().toInt(&ok);
    const char32_t point =
        engine::CodePage::Get(1250).CodePointOf(static_cast<unsigned char>(ok ? value & 0xFF : 0));
    // Control points and the replacement character show as an empty cell, so code 0 and unmapped
    // bytes leave the character column blank.
    if (point < 0x20 || point == 0xFFFD)
        return {};
    return QString::fromUcs4(&point, 1);
}

} // namespace

// Column 0 holds fixed row numbers 1 to 256. The cells of columns 1 to 4 are created only by
// LoadCharTable, which also makes the character columns 2 and 4 read-only.
QWidget *TFTorzsDBImpExp::CreateCharChangePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_charBar = new QToolBar(QStringLiteral("Characters change"), page);
    m_charBar->setObjectName(QStringLiteral("TBCharChange"));
    m_charBar->setIconSize(QSize(16, 16));
    m_charBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_charBar);

    auto *split = new QSplitter(Qt::Horizontal, page);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 4, 4);
    auto *nameLabel = new QLabel(QStringLiteral("Character changing name:"), left);
    nameLabel->setObjectName(QStringLiteral("LabCharKeyCName"));
    m_charName = new QComboBox(left);
    m_charName->setObjectName(QStringLiteral("CBCharKeyCName"));
    m_charName->setEditable(true);
    // Typed names are not added to the list here. CharNewName registers them in the shared holder
    // and then rebuilds the list from it.
    m_charName->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(m_charName);
    auto *tableLabel = new QLabel(QStringLiteral("Character changing keycodes:"), left);
    tableLabel->setObjectName(QStringLiteral("LabCharch"));
    m_charTable = new QTableWidget(kCharRows, 5, left);
    m_charTable->setObjectName(QStringLiteral("StrGrCharch"));
    m_charTable->verticalHeader()->hide();
    m_charTable->verticalHeader()->setDefaultSectionSize(m_charTable->fontMetrics().height() + 6);
    m_charTable->horizontalHeader()->setStretchLastSection(true);
    m_charTable->setColumnWidth(0, 36);
    tableLabel->setBuddy(m_charTable);
    leftLayout->addWidget(nameLabel);
    leftLayout->addWidget(m_charName);
    leftLayout->addWidget(tableLabel);
    leftLayout->addWidget(m_charTable, 1);

    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(4, 4, 4, 4);
    auto *rowsLabel = new QLabel(QStringLiteral("Result:"), right);
    rowsLabel->setObjectName(QStringLiteral("LabCopyOfResult"));
    // Whole rows are selected because CharAssign uses this grid's current row as the index of the
    // project row.
    m_resultCopy = NewStringGrid("StrGrCopyOfResult", 8, right);
    m_resultCopy->setSelectionBehavior(QAbstractItemView::SelectRows);
    rowsLabel->setBuddy(m_resultCopy);
    rightLayout->addWidget(rowsLabel);
    rightLayout->addWidget(m_resultCopy, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    for (int r = 0; r < kCharRows; ++r) {
        auto *number = new QTableWidgetItem(QString::number(r + 1));
        number->setFlags(Qt::ItemIsEnabled);
        m_charTable->setItem(r, 0, number);
    }
    // Only the code columns 1 and 3 trigger normalisation. The m_filling guard stops the texts
    // written by LoadCharTable and NormaliseCharRows from re-entering it.
    connect(m_charTable, &QTableWidget::cellChanged, this, [this](int, int column) {
        if (!m_filling && (column == 1 || column == 3))
            NormaliseCharRows();
    });
    // Enter in the name, or choosing a listed name, opens that table.
    connect(m_charName->lineEdit(), &QLineEdit::returnPressed, this, [this] { CharNewName(); });
    // FillCharNames blocks the combo's signals, so refilling the list never fires this and opens
    // no table by itself.
    connect(m_charName, &QComboBox::activated, this, [this] { CharNewName(); });
    return page;
}

std::string TFTorzsDBImpExp::CharChangeFile() const
{
    // The path is plain string concatenation of the output folder and the file name.
    return DataModule().Settings().OutputDir() + core::kCharChangeFile;
}

void TFTorzsDBImpExp::FillCharNames()
{
    // The typed text is kept across the refill: clear() would lose it, and setCurrentIndex(-1)
    // followed by setEditText puts it back without selecting a listed item.
    const QString text = m_charName->currentText();
    const QSignalBlocker blocker(m_charName);
    m_charName->clear();
    QStringList names;
    for (const std::string &name : core::CharChangeTables(DataModule().SHCharCHG()).Names())
        names << QString::fromStdString(name);
    names.sort(Qt::CaseInsensitive);
    m_charName->addItems(names);
    m_charName->setCurrentIndex(-1);
    m_charName->setEditText(text);
}

void TFTorzsDBImpExp::LoadCharTable()
{
    // Every load replaces all cells of columns 1 to 4 with fresh items. Any unsaved edits to the
    // previous table are therefore dropped before the named table's rows are written.
    m_filling = true;
    for (int r = 0; r < kCharRows; ++r)
        for (int c = 1; c < 5; ++c) {
            auto *item = new QTableWidgetItem;
            if (c == 2 || c == 4)
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_charTable->setItem(r, c, item);
        }
    const core::CharChangeTables tables(DataModule().SHCharCHG());
    const auto rows = tables.LoadTable(m_charName->currentText().toStdString());
    // Each stored pair fills one row, in order, with the code and its character on both sides.
    // Rows past the stored pairs stay empty.
    for (std::size_t i = 0; i < rows.size() && i < kCharRows; ++i) {
        const int r = static_cast<int>(i);
        const QString from = QString::fromStdString(rows[i].first);
        const QString to = QString::fromStdString(rows[i].second);
        m_charTable->item(r, 1)->setText(from);
        m_charTable->item(r, 2)->setText(CharOfCode(from));
        m_charTable->item(r, 3)->setText(to);
        m_charTable->item(r, 4)->setText(CharOfCode(to));
    }
    // The column titles come from the system holder's text table and are applied on each load.
    ApplyGridTitles(m_charTable,
                    core::ReadUiTextTable(DataModule().SHSystem(), core::CHARSCHG_STRGRID));
    m_filling = false;
}

void TFTorzsDBImpExp::NormaliseCharRows()
{
    // Every code a whole number from 0 to 255 (a negative one is kept), shown with its
    // character; a row the user has not touched stays empty.
    m_filling = true;
    // A row with both codes empty is skipped so it stays blank. If either side is filled, both
    // sides are rewritten and their character columns refreshed.
    for (int r = 0; r < kCharRows; ++r) {
        const QString from = CellText(m_charTable, r, 1);
        const QString to = CellText(m_charTable, r, 3);
        if (from.isEmpty() && to.isEmpty())
            continue;
        for (int c : {1, 3}) {
            const QString code = QString::fromStdString(
                core::CharChangeTables::NormaliseCode(CellText(m_charTable, r, c).toStdString()));
            m_charTable->item(r, c)->setText(code);
            m_charTable->item(r, c + 1)->setText(CharOfCode(code));
        }
    }
    m_filling = false;
}

void TFTorzsDBImpExp::CharNewName()
{
    // An empty name skips registration but still loads the table for that name. In every case the
    // grid is reloaded, dropping unsaved edits.
    const std::string name = m_charName->currentText().toStdString();
    if (!name.empty()) {
        // NewName returns the name as listed in the holder, and that form replaces what was typed.
        const std::string listed = core::CharChangeTables(DataModule().SHCharCHG()).NewName(name);
        FillCharNames();
        m_charName->setEditText(QString::fromStdString(listed));
    }
    LoadCharTable();
}

void TFTorzsDBImpExp::CharModifyName()
{
    if (!RequireTab(2))
        return;
    const QString old = m_charName->currentText();
    const std::optional<std::string> renamed = MainForm().Interaction().AskText(
        TranslateLines("TFTorzsDBImpExp", QStringLiteral("Modify name")).toStdString(),
        TranslateLines("TFTorzsDBImpExp", QStringLiteral("New name: ")).toStdString(),
        old.toStdString());
    // A cancelled dialog or a blank new name leaves everything unchanged.
    if (!renamed || QString::fromStdString(*renamed).trimmed().isEmpty())
        return;
    core::CharChangeTables(DataModule().SHCharCHG()).ModifyName(old.toStdString(), *renamed);
    FillCharNames();
    m_charName->setEditText(QString::fromStdString(*renamed));
    // Reloads the table under the new name, so the grid shows the renamed entry.
    CharNewName();
}

void TFTorzsDBImpExp::CharDeleteName()
{
    if (!RequireTab(2))
        return;
    // The delete is written to the character change file at once, with the encrypted-files
    // setting.
    core::CharChangeTables(DataModule().SHCharCHG())
        .DeleteName(m_charName->currentText().toStdString(), CharChangeFile(),
                    core::kEncryptedFiles);
    FillCharNames();
    // After the delete the name box is cleared and the table for the empty name is loaded.
    m_charName->setEditText(QString());
    LoadCharTable();
}

void TFTorzsDBImpExp::CharSaveValues()
{
    if (!RequireTab(2))
        return;
    // Normalising first makes the stored codes equal to the ones shown.
    NormaliseCharRows();
    std::vector<std::pair<std::string, std::string>> rows;
    // All 256 rows are passed in grid order, blank ones as empty pairs, so a row's position is its
    // place in the table.
    for (int r = 0; r < kCharRows; ++r)
        rows.emplace_back(CellText(m_charTable, r, 1).toStdString(),
                          CellText(m_charTable, r, 3).toStdString());
    core::CharChangeTables(DataModule().SHCharCHG())
        .SaveValues(m_charName->currentText().toStdString(), rows, CharChangeFile(),
                    core::kEncryptedFiles);
    // The list is refilled because saving under a new name can add it to the holder.
    FillCharNames();
}

void TFTorzsDBImpExp::CharAssign(bool toAll)
{
    if (!RequireTab(2))
        return;
    const std::string name = m_charName->currentText().toStdString();
    if (toAll) {
        m_project.AssignCharChangeToAll(name);
    } else {
        // With no row selected, or an index outside the project's rows, the call does nothing.
        const int row = m_resultCopy->currentRow();
        if (row < 0 || row >= static_cast<int>(m_project.Rows.size()))
            return;
        m_project.AssignCharChange(row, name);
    }
    // The project is marked modified, and ShowRows redraws the row grids with the new assignment.
    Modified = true;
    ShowRows();
}

} // namespace vellum::gui
