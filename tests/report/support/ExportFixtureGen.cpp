// export_fixture_gen FOLDER: writes the export tests' fixture reports archive.zi3, graphics.zi3
// and options.zi3 and their data hours.csv, graphics.csv and options.csv into FOLDER.

#include "ExportFixtures.h"

#include "report/engine/EngineRuntime.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

// Writes the six files in a fixed order, each CSV before its report, and stops at the first that
// fails. Files written before a failure stay in FOLDER.
int main(int argc, char** argv)
{
    // Exactly one argument is taken, the folder. Nothing here creates it, so it must already
    // exist.
    if (argc != 2) {
        std::fputs("usage: export_fixture_gen FOLDER\n", stderr);
        return 1;
    }
    // Set before QGuiApplication is constructed so that no display is needed. The application and
    // EngineRuntime::init() both come before SavedReport builds any report.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    EngineRuntime::init();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        // True only when the file opens and every byte is written. Opening write-only truncates a
        // file that is already there.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (!write(QStringLiteral("hours.csv"), exportfixtures::HoursCsv())
        || !write(QStringLiteral("archive.zi3"), enginefixtures::SavedReport(exportfixtures::BuildArchive))
        || !write(QStringLiteral("graphics.csv"), exportfixtures::GraphicsCsv())
        || !write(QStringLiteral("graphics.zi3"), enginefixtures::SavedReport(exportfixtures::BuildGraphics))
        || !write(QStringLiteral("options.csv"), exportfixtures::OptionsCsv())
        || !write(QStringLiteral("options.zi3"), enginefixtures::SavedReport(exportfixtures::BuildOptions))) {
        std::fputs("cannot write the fixtures\n", stderr);
        return 1;
    }
    return 0;
}
