#include "platform/services/Guard.h"

#include <stdexcept>

#include "platform/files/FileErrors.h"
#include "platform/services/Dialogs.h"

void ShowCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const EPictureError& e) {
      // The window speaks Chinese; what() is for the batch tool.
      Dialogs().ShowError(QString::fromStdString(e.Chinese()));
    } catch (const std::exception& e) {
      Dialogs().ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
      // A thrown object that is not an exception is shown with an empty message.
      Dialogs().ShowError(QString());
    }
  } catch (...) {
    // The error display itself failed; there is nobody left to tell.
  }
}
