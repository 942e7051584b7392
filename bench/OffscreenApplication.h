#pragma once

// The application object of a bench that draws without a display: Qt's offscreen platform and a
// QGuiApplication made with the program's name alone, so that the bench's own options never
// reach Qt, started as the tools start theirs (QtStart.h), with nothing on standard error but
// what the bench has to say.

#include "CommandLine.h"
#include "QtStart.h"

#include <QByteArray>
#include <QGuiApplication>

namespace benchfiles {

class OffscreenApplication {
public:
    explicit OffscreenApplication(char* program) : arguments_(Offscreen(program)), application_(arguments_.Argc(), arguments_.Argv()) {}

private:
    static char* Offscreen(char* program)
    {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        daxcli::PrepareQtStart();
        return program;
    }

    daxcli::ProgramNameOnly arguments_; // Qt keeps references to it for the application's life
    QGuiApplication application_;
};

} // namespace benchfiles
