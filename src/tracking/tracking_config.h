// youjixing.ini beside the program: which tracking service to ask and with what credentials. Read
// once at start-up with Qt's INI settings; the program never writes it.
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
// system asked only whether it exists. With any problem, `builtIn` as well, and the problems.
SettingsReading ReadTrackingSettings(const QString& path, const TrackingSettings& builtIn);

// The one start-up message about the problems.
QString SettingsProblemsMessage(const std::vector<SettingsProblem>& problems);

}  // namespace yjx
