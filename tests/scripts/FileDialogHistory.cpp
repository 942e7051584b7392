// A Qt program that does what every Qt program with a file dialog does when the dialog goes:
// Qt writes the dialog's history into its own settings (QtProject.conf in the user's settings
// folder). The demo test starts it in place of the configurator.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(QDir::tempPath());
        dialog.show();
        dialog.reject();
    }
    // Where Qt keeps them.
    std::printf("%s\n", QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().toLocal8Bit().constData());
    return 0;
}
