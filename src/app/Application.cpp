/*
 * Catches the exceptions that escape the program: the constructor installs the program style and
 * starts with the desktop's prompts, notify sends every event through GuardedDelivery, and
 * RunGuarded wraps the start-up and event loop so an escaped exception shows the error box and
 * gives status 1.
 */
#include "Application.h"

#include "AppStyle.h"
#include "UserPrompts.h"
#include "platform/Exceptions.h"

void ShowCurrentException(UserPrompts& prompts)
{
    try {
        prompts.ErrorBox(nullptr, QString::fromStdString(platform::CurrentExceptionMessage()));
    } catch (...) {
        // The error box itself failed: nothing more can be shown.
    }
}

TDaxApplication::TDaxApplication(int& argc, char** argv) : QApplication(argc, argv), prompts_(&UserPrompts::System())
{
    InstallDaxStyle();
}

void TDaxApplication::SetPrompts(UserPrompts* prompts)
{
    // A null pointer brings back the desktop's prompts, so prompts_ is never null when notify
    // dereferences it.
    prompts_ = prompts ? prompts : &UserPrompts::System();
}

bool TDaxApplication::notify(QObject* receiver, QEvent* event)
{
    return GuardedDelivery(*prompts_, [&] { return QApplication::notify(receiver, event); });
}

int RunGuarded(UserPrompts& prompts, const std::function<int()>& body)
{
    try {
        return body();
    } catch (...) {
        ShowCurrentException(prompts);
        return 1;
    }
}
