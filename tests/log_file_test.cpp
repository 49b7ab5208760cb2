// youjixing.log: what a user sends with a report. Warnings reach it, masked, within its bound.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/log_file.h"
#include "support/log_capture.h"
#include "support/qt_print.h"

namespace yjx {
namespace {

Q_LOGGING_CATEGORY(lcLogTest, "youjixing.logtest")

using namespace Qt::StringLiterals;

// Reads the file as UTF-8 and splits on newlines, dropping the empty piece after the final newline
// so a file of n terminated lines gives n entries; a file that cannot be opened gives an empty
// list.
QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}

// Each test gets a fresh QTemporaryDir, so the log file and its older file never exist before the
// test makes them.
class LogFileTest : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QString::fromLatin1(kLogFileName)); }
    QTemporaryDir dir;
};

// Debug and info messages are dropped, while warnings, plain qWarning in the default category,
// critical messages and Qt's own warnings each become one line; the multi-line message is
// flattened, its newline turned into a space.
TEST_F(LogFileTest, EveryWarningBecomesOneLineAndNothingElseIsWritten) {
    {
        const LogFile log(Path(), {});
        qCDebug(lcLogTest) << "a debug line";
        qCInfo(lcLogTest) << "an info line";
        // The file is made only when the first warning arrives: constructing LogFile and logging
        // below warning level leaves no file.
        EXPECT_FALSE(QFile::exists(Path())) << "the file was made with nothing to log";
        qCWarning(lcLogTest).noquote() << "查询失败\nHTTP 502";
        qWarning("a plain warning");
        qCCritical(lcLogTest) << "critical";
        // One of Qt's own warnings: a connection to a signal that does not exist.
        QObject object;
        // The string-based connect cannot find the signal, so Qt itself warns, and that message
        // goes through the same handler.
        QObject::connect(&object, SIGNAL(noSuchSignal()), &object, SLOT(deleteLater()));
    }
    // LogFile has been destroyed here, so this warning must not reach the file, which is why
    // exactly four lines are expected.
    qCWarning(lcLogTest) << "after the log file has gone";
    const QStringList lines = Lines(Path());
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    // Each line begins with a timestamp to the second, then Z or a numeric offset from UTC, then a
    // space.
    const QRegularExpression time(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) "_s);
    for (const QString& line : lines) EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
    // After the timestamp comes the category name, so the plain qWarning is written under
    // "default".
    EXPECT_TRUE(lines[0].endsWith(u" youjixing.logtest 查询失败 HTTP 502"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u" default a plain warning"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(u" youjixing.logtest critical"_s)) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(u"noSuchSignal"_s)) << lines[3].toStdString();
}

// Each line here is over a hundred bytes (timestamp, category, number, 60 x's), so 40 lines pass
// the 1000-byte bound several times; each time the current file becomes the .1 file, replacing it,
// and no .2 is ever made.
TEST_F(LogFileTest, AFullFileBecomesTheOneOlderFileAndANewOneBegins) {
    const QString older = Path() + u".1"_s;
    {
        // A stale older file from an earlier run, which the first rotation must overwrite.
        QFile stale(older);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("a log of an earlier run\n");
    }
    constexpr qint64 kMax = 1000;
    const QString filler = QString(60, u'x');
    {
        const LogFile log(Path(), {}, kMax);
        for (int i = 0; i < 40; ++i) qCWarning(lcLogTest).noquote() << i << filler;
    }
    EXPECT_LE(QFileInfo(Path()).size(), kMax);
    EXPECT_LE(QFileInfo(older).size(), kMax);
    // The older file being more than half full shows it was a whole current file moved aside, not
    // a fragment.
    EXPECT_GT(QFileInfo(older).size(), kMax / 2);
    EXPECT_FALSE(QFile::exists(Path() + u".2"_s));
    const QStringList current = Lines(Path());
    const QStringList previous = Lines(older);
    ASSERT_FALSE(current.isEmpty());
    ASSERT_FALSE(previous.isEmpty());
    EXPECT_TRUE(current.constLast().contains(u" 39 "_s)) << current.constLast().toStdString();
    EXPECT_FALSE(previous.join(u'\n').contains(u"earlier run"_s)) << "the older file was not replaced";
    // The two files hold the last lines, in order, with none lost between them.
    const QStringList kept = previous + current;
    // The first kept line's number follows from how many survive: if 17 lines are kept, first is
    // 23, so kept[0] must contain " 23 " and kept[16] " 39 ".
    const int first = 40 - static_cast<int>(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(kept[i].contains(u" %1 "_s.arg(first + i))) << kept[i].toStdString();
}

// A run below the bound appends to the earlier run's file, giving two lines; once the file is past
// the bound, the next run rotates it before writing, leaving only the new line plus a .1 file.
TEST_F(LogFileTest, ALogFromAnEarlierRunIsAppendedToWithinTheBound) {
    constexpr qint64 kMax = 1000;
    {
        const LogFile log(Path(), {}, kMax);
        qCWarning(lcLogTest) << "first run";
    }
    {
        const LogFile log(Path(), {}, kMax);
        qCWarning(lcLogTest) << "second run";
    }
    EXPECT_EQ(Lines(Path()).size(), 2);
    {
        QFile full(Path());
        ASSERT_TRUE(full.open(QIODevice::Append));
        // Writes kMax + 1 bytes, so the file is past the bound whatever the two earlier lines
        // hold.
        full.write(QByteArray(kMax, 'x') + '\n');
    }
    {
        const LogFile log(Path(), {}, kMax);
        qCWarning(lcLogTest) << "third run";
    }
    EXPECT_EQ(Lines(Path()).size(), 1);
    EXPECT_TRUE(QFile::exists(Path() + u".1"_s));
}

// The customer value is logged in lower case, so the masking must match case-insensitively; each
// secret must be gone while the surrounding text stays and *** appears in its place.
TEST_F(LogFileTest, CredentialsAreMaskedInTheFileAndOnStandardError) {
    const QString key = u"9F3K2L8QX7M4"_s, customer = u"C0FFEE77AB12"_s, phone = u"13800138000"_s;
    // Installed before LogFile, this capture is the previous handler LogFile forwards to, so its
    // messages show what would reach standard error.
    test::LogCapture before("youjixing.logtest");  // the handler the log file hands messages on to
    {
        const LogFile log(Path(), {key, QString(), customer, phone});
        qCWarning(lcLogTest).noquote()
            << "refused: key=" + key + " customer=" + customer.toLower() + " phone " + phone;
    }
    QStringList texts = {Lines(Path()).join(u'\n')};
#ifndef _WIN32
    texts.append(before.Messages().join(u'\n'));
#endif
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.contains(u"refused: key="_s));
        EXPECT_FALSE(text.contains(key));
        EXPECT_FALSE(text.contains(customer, Qt::CaseInsensitive));
        EXPECT_FALSE(text.contains(phone));
        EXPECT_TRUE(text.contains(u"***"_s));
    }
}

// A read-only folder, or a name taken by a folder: the warnings still reach standard error (outside
// Windows), and nothing else happens.
TEST_F(LogFileTest, ALogFileThatCannotBeOpenedCostsNothing) {
    // A folder with the log file's name makes opening fail; LogFile must then create no older file
    // and still forward warnings.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(kLogFileName)));
    test::LogCapture before("youjixing.logtest");
    {
        const LogFile log(Path(), {});
        for (int i = 0; i < 3; ++i) qCWarning(lcLogTest) << "warning" << i;
    }
#ifdef _WIN32
    EXPECT_TRUE(before.Messages().isEmpty()) << "a Windows GUI program has no console";
#else
    // Each of the three warnings is still forwarded once.
    EXPECT_EQ(before.Messages().size(), 3);
#endif
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_FALSE(QFile::exists(Path() + u".1"_s));
}

}  // namespace
}  // namespace yjx
