// Opening a database file that is not a project: it becomes the source of a new listing
// project. The "Associate database" dialog asks how to read it (separated text, table or
// query), unless the answer for the file's extension was remembered.
#pragma once

#include <string>

namespace vellum::gui {

class TFAlt_MainForm;
class TFDM_Compo;

// True when a listing project was opened; false when the user cancelled the dialog.
bool OpenDatabaseFile(TFAlt_MainForm &mainForm, TFDM_Compo &dataModule, const std::string &path);

} // namespace vellum::gui
