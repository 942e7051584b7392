#pragma once

// The user of a window test: a scripted user-interface service (answers in order, windows
// through `ui.OnModal`), installed for the report libraries while the scope lives and removed
// at its end, so that no test leaves its user behind for the next.

#include "report/core/Services.h"
#include "report/script/ScriptedUi.h"

#include <QStringList>

#include <utility>

struct UiScope {
    explicit UiScope(QStringList answers = {}) : ui(std::move(answers)) { ReportServices::SetUi(&ui); }
    ~UiScope() { ReportServices::SetUi(nullptr); }
    UiScope(const UiScope&) = delete;
    UiScope& operator=(const UiScope&) = delete;

    ScriptedUi ui;
};
