#pragma once

// A Qt default locale for a window test's lifetime, with the program's layout direction
// following it as the start-up takes it (ReportDesktop::start); both back at the end, so that
// no test leaves a mirrored application behind for the next.

#include "report/desktop/ReportDesktop.h"

#include <QLocale>

struct LayoutLocale {
    explicit LayoutLocale(const QLocale& locale) : previous_(QLocale())
    {
        QLocale::setDefault(locale);
        ReportDesktop::start();
    }
    ~LayoutLocale()
    {
        QLocale::setDefault(previous_);
        ReportDesktop::startLayoutDirection();
    }
    LayoutLocale(const LayoutLocale&) = delete;
    LayoutLocale& operator=(const LayoutLocale&) = delete;

private:
    QLocale previous_;
};
