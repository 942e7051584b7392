#pragma once

// The user of a window test: a user-interface service installed for the report libraries while
// the scope lives and removed at its end, so that no test leaves its user behind for the next
// (an assertion that ends the test early included).

#include "report/core/Services.h"
#include "report/script/ScriptedUi.h"

#include <QStringList>

#include <functional>
#include <utility>

// Installs a service of the test's own (a ScriptedUi with overrides) for its lifetime.
class UiInstalled {
public:
    explicit UiInstalled(IUiService& ui) { ReportServices::SetUi(&ui); }
    ~UiInstalled() { ReportServices::SetUi(nullptr); }
    UiInstalled(const UiInstalled&) = delete;
    UiInstalled& operator=(const UiInstalled&) = delete;
};

// A scripted user (answers in order, windows through `ui.OnModal`) installed for the scope.
struct UiScope {
    explicit UiScope(QStringList answers = {}) : ui(std::move(answers)) {}

    ScriptedUi ui;
    UiInstalled installed{ui};
};

// A scripted user who chooses the file to save into while another program writes to a file the
// save reads: `meanwhile` runs once, as the first save dialog is answered.
class AnswersMeanwhile : public ScriptedUi {
public:
    AnswersMeanwhile(QStringList answers, std::function<void()> meanwhile)
        : ScriptedUi(std::move(answers)), meanwhile_(std::move(meanwhile))
    {
    }
    bool SaveFileDialog(UiFileDialog& dialog) override
    {
        if (meanwhile_)
            std::exchange(meanwhile_, nullptr)();
        return ScriptedUi::SaveFileDialog(dialog);
    }

private:
    std::function<void()> meanwhile_;
};
