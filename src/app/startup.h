// The program's life from process start to the end of the message loop.
#pragma once

#include <functional>

#include "tracking/tracking_service.h"

class QApplication;

namespace yjx {

class Dialogs;
class MainWindow;

// The program's own folder becomes the current directory, so that History.dat is looked for
// beside the program whatever folder it was started from; Qt's texts become Chinese; windows carry
// the program's icon.
void PrepareApplication(QApplication& app);

// Builds the window hidden, runs its created handler, shows it and runs the message loop.
// `shown` runs once the window is on screen (benchmarks and tests end the loop there).
// Tests pass their own tracking service settings; the program uses the built-in ones.
int RunProgram(QApplication& app, Dialogs& dialogs, const std::function<void(MainWindow&)>& shown = {},
               TrackingSettings tracking = BuiltInTrackingSettings());

// The whole process: the application, youjixing.ini beside the program (when there is one), the
// log file beside it, the steps above, and the end. Without `dialogs` the program's own message
// boxes are used.
int RunProcess(int argc, char* argv[], Dialogs* dialogs = nullptr,
               const std::function<void(MainWindow&)>& shown = {});

}  // namespace yjx
