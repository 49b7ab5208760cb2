// youjixing.ini beside the program: which tracking service to ask and with what credentials. Read
// once at start-up, by the program's own reader of the small INI format the README describes (Qt's
// would cut a value at a ';' inside it); the program never writes it.
#pragma once

#include <QString>
#include <vector>

#include "tracking/tracking_settings.h"

namespace yjx {

inline constexpr char kSettingsFileName[] = "youjixing.ini";

// One thing wrong in the file: the key it concerns and why, in Chinese. Never a value of it.
struct SettingsProblem {
    QString key;
    QString reason;
};

struct SettingsReading {
    TrackingSettings settings;
    std::vector<SettingsProblem> problems;  // when any, `settings` are the built-in ones
};

// The settings `path` names, over `builtIn`. Without the file, `builtIn` as it is, and the file
// system asked only whether it exists. With any problem, `builtIn` as well, and the problems. Only a
// regular file is read, and never waited for: a FIFO or a directory there is a problem.
SettingsReading ReadTrackingSettings(const QString& path, const TrackingSettings& builtIn);

// The one start-up message about the problems.
QString SettingsProblemsMessage(const std::vector<SettingsProblem>& problems);

}  // namespace yjx
