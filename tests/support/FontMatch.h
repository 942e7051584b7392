#pragma once

// fc-match's answer for a font name and style, the reference of the report font resolver: the
// face fontconfig's own command-line tool gives, with the environment given (a font
// configuration of a test's own, PrivateFonts).

#include "HostileFonts.h"
#include "OwnProcess.h"
#include "RegularOnlyFamily.h"
#include "Subprocess.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

struct FontMatch {
    std::string File;
    std::string Family;   // its first family
    std::string FullName; // its first full name ("DejaVu Serif Bold")
    std::string Families; // all its families, comma-separated ("DejaVu Sans,DejaVu Sans Light")
    std::string Format;   // its outlines: "TrueType", "CFF", "Type 1"
    std::string Index;    // its place in its file ("0" for a file of one face)
};

// The face fc-match gives for `name` in a style: bold and italic as asked, regular and upright
// otherwise. `environment`: variables ("FONTCONFIG_FILE=...") fc-match runs with.
inline FontMatch FcMatch(const std::string& name, bool bold, bool italic,
                         const std::vector<std::string>& environment = {})
{
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.insert(argv.end(), {"fc-match", "-f", "%{file}\n%{family[0]}\n%{fullname[0]}\n%{family}\n%{fontformat}\n%{index}\n",
                             name + ":weight=" + (bold ? "bold" : "regular") + ":slant=" + (italic ? "italic" : "roman")});
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    FontMatch match;
    std::vector<std::string*> fields = {&match.File, &match.Family, &match.FullName, &match.Families, &match.Format, &match.Index};
    size_t at = 0;
    for (std::string* field : fields) {
        const size_t end = run.out.find('\n', at);
        if (end == std::string::npos)
            break;
        *field = run.out.substr(at, end - at);
        at = end + 1;
    }
    return match;
}

// Families fontconfig lists in other outlines only (Type 1, CFF: the URW fonts of a stock
// Debian), case-folded: a report cannot draw them as themselves, for the layout and the PDF
// export take TrueType outlines. `environment` as FcMatch takes it.
inline QStringList FamiliesWithoutTrueType(const std::vector<std::string>& environment = {})
{
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.insert(argv.end(), {"fc-list", "-f", "%{fontformat}|%{family}\n"});
    const ProgramRun run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    QSet<QString> trueType;
    QSet<QString> other;
    for (const QString& line : QString::fromStdString(run.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QString format = line.section(u'|', 0, 0);
        for (const QString& family : line.section(u'|', 1).split(u',', Qt::SkipEmptyParts))
            (format == QStringLiteral("TrueType") ? trueType : other).insert(family.toCaseFolded());
    }
    QStringList families;
    for (const QString& family : other)
        if (!trueType.contains(family))
            families << family;
    return families;
}

// A font folder of the test's own: a fontconfig configuration that adds it to the system's
// (or, `alone`, holds nothing else), with caches of its own, never the user's.
struct PrivateFonts {
    explicit PrivateFonts(bool alone = false)
    {
        EXPECT_TRUE(QDir().mkpath(Path("fonts")));
        QFile conf(Path("fonts.conf"));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
                   "  <cachedir>" + Path("cache").toUtf8() + "</cachedir>\n" +
                   (alone ? QByteArray() : QByteArray("  <include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>\n")) +
                   "  <dir>" + Path("fonts").toUtf8() + "</dir>\n</fontconfig>\n");
    }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    // A copy of the installed DejaVu Serif in the folder's fonts, its horizontal metrics cut
    // short and its revision newer, so that fontconfig sorts it before the sound file; its path.
    QString AddDamagedDejaVuSerif() const
    {
        namespace hostile = hostilefonts;
        const QString damaged = Path("fonts/DejaVuSerif.ttf");
        QFile sound(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        EXPECT_TRUE(sound.open(QIODevice::ReadOnly));
        const QByteArray bytes = sound.readAll();
        const hostile::Bytes broken = hostile::FixChecksums(
            hostile::NewerRevisionUnchecked(hostile::HmtxCutShort(hostile::Bytes(bytes.begin(), bytes.end()))));
        QFile copy(damaged);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(reinterpret_cast<const char*>(broken.data()), static_cast<qint64>(broken.size()));
        return damaged;
    }
    // A family of the folder's own with one regular face only: a copy of an installed TrueType
    // face with its names changed to `family` by fontTools; its path.
    // `postScript`: its PostScript name, for a family named in other letters than ASCII (the
    // file is then named by it).
    QString AddRegularOnlyFamily(const QString& family,
                                 const QString& source = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                                 const QString& postScript = {}) const
    {
        const QString copy = Path("fonts/") + (postScript.isEmpty() ? QString(family).remove(u' ') + QStringLiteral("-Regular")
                                                                    : postScript) + QStringLiteral(".ttf");
        std::vector<std::string> argv = {"/usr/bin/python3", "-c", kRegularOnlyFamilyScript, source.toStdString(),
                                         copy.toStdString(), family.toStdString()};
        if (!postScript.isEmpty())
            argv.push_back(postScript.toStdString());
        const ProgramRun run = RunProgram(argv);
        EXPECT_EQ(run.status, 0) << run.err;
        return copy;
    }
    // Adds elements to the folder's configuration (rules of <match>, say), after the system's.
    void AddConfiguration(const QByteArray& elements) const
    {
        QFile conf(Path("fonts.conf"));
        EXPECT_TRUE(conf.open(QIODevice::ReadOnly));
        QByteArray text = conf.readAll();
        conf.close();
        text.replace("</fontconfig>", "  " + elements + "\n</fontconfig>");
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conf.write(text);
    }
    std::string File(const char* name) const { return Path(name).toStdString(); }
    std::vector<std::string> Environment() const
    {
        return {"FONTCONFIG_FILE=" + File("fonts.conf"), "XDG_CACHE_HOME=" + File("xdg-cache"),
                "XDG_DATA_HOME=" + File("xdg-data")};
    }
    // The same variables in this process, for a window test: set before anything in the
    // process starts fontconfig, so the test must run in a process of its own (ALONE in its
    // program's dax_add_test, and DAX_ALONE_IN_ITS_OWN_PROCESS() first in the test, which runs
    // it in one when its program runs other tests too).
    void UseInThisProcess() const
    {
        ASSERT_TRUE(AloneInThisProcess()) << "fontconfig is set up once a process: the test begins with "
                                             "DAX_ALONE_IN_ITS_OWN_PROCESS() (OwnProcess.h)";
        for (const std::string& variable : Environment()) {
            const size_t equals = variable.find('=');
            qputenv(variable.substr(0, equals).c_str(), QByteArray::fromStdString(variable.substr(equals + 1)));
        }
    }
    QTemporaryDir folder;
};

} // namespace testsupport
