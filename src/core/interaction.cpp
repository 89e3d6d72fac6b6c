// The application's error handler over the interaction interface.
#include "core/interaction.h"

#include "core/abort.h"

namespace vellum::core {

void ReportException(Interaction &interaction, std::exception_ptr error)
{
    if (!error)
        return;
    std::string message;
    try {
        // Rethrowing is how the error's type is found: an Abort returns before any beep, a
        // standard exception shows its what() text, and anything else shows a fixed message.
        std::rethrow_exception(error);
    } catch (const Abort &) {
        return;
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    interaction.Beep();
    interaction.ShowError(message);
}

} // namespace vellum::core
