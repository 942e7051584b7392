#pragma once

// What every tool built on Qt does right before it makes its application object, so that a run
// that succeeds says nothing on standard error but what the tool itself has to say.

#include "CommandLine.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace daxcli {

namespace detail {

inline QtMessageHandler& PreviousMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// The offscreen platform has no window manager, and says so on each window a tool shows for
// every request a window manager would serve ("This plugin does not support
// propagateSizeHints()", "... raise()", "... grabbing the keyboard"): those notices of that
// platform alone are not passed on; every other message is, as Qt would print it.
inline void PassOnAllButOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    if (QtMessageHandler previous = PreviousMessageHandler())
        previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace detail

// Before the application object: the session's runtime folder where a login session gave none
// (UseRuntimeFolderOutsideASession), and on the offscreen platform (QT_QPA_PLATFORM chosen)
// its window-manager notices left out.
inline void PrepareQtStart()
{
    UseRuntimeFolderOutsideASession();
    static bool filtering = false;
    if (!filtering && qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen"))) {
        filtering = true;
        detail::PreviousMessageHandler() = qInstallMessageHandler(detail::PassOnAllButOffscreenNotices);
    }
}

} // namespace daxcli
