#include "app/main_window.h"

namespace yjx {

void MainWindow::OfferToSaveQuery() {}

}  // namespace yjx
