// The window classes of the four project types, registered with the shell.
#pragma once

namespace vellum::gui {

class TFDM_Compo;

// Registers the import/export, compare, listing and SDF creator windows; their windows reach
// the shared data module.
void RegisterProjectWindows(TFDM_Compo &dataModule);

} // namespace vellum::gui
