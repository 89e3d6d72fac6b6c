// TFTorzsSDFCreator ("SDF Creator"): the SDF creator project: a fixed-width text file shown
// under a character ruler on which the user marks the field boundaries, read as a dataset of
// those fields and copied into the project's table by field position. A view over
// core::SdfProject: the layout list, the ruler and the text view show its layout and
// positions, the commands run its schema files, dataset and copy.
#pragma once

#include "core/sdf/sdf_project.h"
#include "gui/projects/torzs_form.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolButton;

namespace vellum::gui {

class TFR_LxGrid;
class TLxStatusBar;
class TSdfRuler;
class TSdfTextView;

class TFTorzsSDFCreator : public TFInh_Torzs {
    Q_OBJECT
public:
    // The text view shows at most this many lines of the file; the dataset reads them all.
    static constexpr int kShownLines = 10000;

    TFTorzsSDFCreator(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule);
    ~TFTorzsSDFCreator() override;

    int SaveProject() override;
    int OpenDataSets() override;

    core::SdfProject &Project() { return m_project; }

    QLineEdit *EditFileNDir() const { return m_editFileDir; }
    QLineEdit *EditFileN() const { return m_editFileName; }
    QCheckBox *ChBoxTrimSpace() const { return m_trimSpace; }
    QSpinBox *SEditMaxCharCol() const { return m_maxCharCol; }
    QSpinBox *SEditDigitCountG() const { return m_digitCount; }
    QCheckBox *ChBoxLeadZeroG() const { return m_leadZero; }
    QListWidget *LBSmlArrPos() const { return m_layoutList; }
    QLineEdit *EditSmlArrPos() const { return m_layoutEdit; }
    TSdfRuler *PtBSample() const { return m_ruler; }
    TSdfTextView *SynESample() const { return m_textView; }
    TFR_LxGrid *FR_LxGridView() const { return m_frame; }
    TLxStatusBar *SdfStatusBar() const { return m_status; }

    // The SDF file chosen: its name shown, its text loaded, the dataset pointed at it.
    void SetSdfFile(const QString &path);
    // "Source file": a schema file chosen; nothing when the user cancels.
    void ChooseSchemaFile();
    // "Save schema file...": the layout written as a schema file.
    void SaveSchemaFile();
    // "Copy To Schema Dataset": the records into the project's table; returns the count.
    std::int64_t CopyToSchemaDataset();
    void StopCopy();

    // Layout editing as the buttons and the list do it.
    void AddLayoutItem();
    void DeleteLayoutItem();
    void ClearLayout();
    void ChooseLayoutItem(int row);

    // Enables the commands by the state of the datasets and the active control.
    void UpdateCommands();

protected:
    std::vector<std::string> TabCaptions() const override;
    void DataSourceChosen(Side side) override;
    void SideClosing(Side side) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *CreateOptionsPanel();
    QWidget *CreateLayoutBox(QWidget *parent);
    QWidget *CreateTextBox(QWidget *parent);
    void CreateCommands();
    void ConnectOptions();

    // The model's layout shown in the list, the ruler and the text view.
    void ShowLayout();
    // The model's options shown in the option controls.
    void ShowOptions();
    // The text view loaded from the SDF file (empty when the file name is blank).
    void LoadTextView();
    // The source property grid and key list of a schema file.
    void ShowSchemaFileSource(const std::string &path);
    // The page of the tab: the dataset closed on the options page, opened on the view page.
    void PageChanged(int index);
    void ShowDataSet();
    bool GridIsActive() const;
    void LayoutChanged();

    core::SdfProject m_project;
    QLineEdit *m_editFileDir = nullptr;
    QLineEdit *m_editFileName = nullptr;
    QCheckBox *m_trimSpace = nullptr;
    QSpinBox *m_maxCharCol = nullptr;
    QSpinBox *m_digitCount = nullptr;
    QCheckBox *m_leadZero = nullptr;
    QListWidget *m_layoutList = nullptr;
    QLineEdit *m_layoutEdit = nullptr;
    TSdfRuler *m_ruler = nullptr;
    TSdfTextView *m_textView = nullptr;
    TFR_LxGrid *m_frame = nullptr;
    TLxStatusBar *m_status = nullptr;
    bool m_showing = false; // options are being shown: no change of the project
    bool m_copying = false;
};

} // namespace vellum::gui
