#include "app/startup.h"

#include <QApplication>
#include <QDir>

#include "app/log_file.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/font_warmup.h"
#include "tracking/tracking_config.h"
#include "ui/main_window.h"
#include "ui/program_icon.h"

namespace yjx {

void PrepareApplication(QApplication& app) {
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The desktop entry's name lets a Wayland compositor find the entry, and with it the icon, for
    // the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(YJX_APP_ID));
    InstallChineseTranslations(app);
}

int RunProgram(QApplication& app, Dialogs& dialogs, const std::function<void(MainWindow&)>& shown,
               TrackingSettings tracking) {
    MainWindow window(dialogs, std::move(tracking));
    window.OnCreated();
    window.show();
    if (shown) shown(window);
    return app.exec() == 0 ? 0 : 1;
}

namespace {

// A message box that comes before the window carries the program's icon too.
class IconFirst final : public Dialogs {
public:
    explicit IconFirst(Dialogs& dialogs) : dialogs_(dialogs) {}
    Answer MessageBox(const QString& text, MessageKind kind) override {
        SetProgramIcon();
        return dialogs_.MessageBox(text, kind);
    }
    bool InputBox(const QString& prompt, const QString& title, const QString& initialText,
                  QString& value) override {
        SetProgramIcon();
        return dialogs_.InputBox(prompt, title, initialText, value);
    }

private:
    Dialogs& dialogs_;
};

}  // namespace

int RunProcess(int argc, char* argv[], Dialogs* dialogs, const std::function<void(MainWindow&)>& shown) {
    FontWarmUp fonts;
    // The program reads nothing from its command line, not even Qt's own options (-style, -reverse,
    // -qwindowtitle …): Qt is given the program's name alone.
    int qtArgc = 1;
    char fallbackName[] = "youjixing";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    QApplication app(qtArgc, qtArgv);
    fonts.UseChineseFont(app);
    PrepareApplication(app);
    QtDialogs qtDialogs;
    IconFirst shownWith(dialogs ? *dialogs : qtDialogs);
    // Read once, from beside the program (the current directory by now); a file with problems is
    // reported before the window shows, and the built-in service is used instead.
    SettingsReading settings = ReadTrackingSettings(
        QDir::current().filePath(QString::fromLatin1(kSettingsFileName)), BuiltInTrackingSettings());
    // From here on every warning also goes to the log file beside History.dat.
    const TrackingSettings& used = settings.settings;
    const LogFile log(QDir::current().filePath(QString::fromLatin1(kLogFileName)),
                      {used.accessKey, used.secret, used.customer, used.phone});
    if (!settings.problems.empty())
        shownWith.MessageBox(SettingsProblemsMessage(settings.problems), MessageKind::Error);
    return RunProgram(app, shownWith, shown, std::move(settings.settings));
}

}  // namespace yjx
