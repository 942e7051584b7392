#pragma once

#include "report/core/Services.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdio>

// Message boxes of a headless command go to stderr, one line each; `shown` tells whether any
// was raised.
class StderrUiService : public IUiService {
public:
    void ShowMessage(const QString& text) override
    {
        Line(text);
        shown = true;
    }
    int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t) override
    {
        Line(text);
        shown = true;
        return mrNone;
    }
    // Nothing here opens a file on a desktop: the command says so, rather than leave an
    // "open after export" without a word.
    void OpenUrl(const QUrl& url) override
    {
        Line(QStringLiteral("rptool: not opened, there is no desktop here: ") + url.toDisplayString(QUrl::PreferLocalFile));
    }
    bool shown = false;

private:
    static void Line(const QString& text)
    {
        const QByteArray line = text.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
};

// Installs a service for the scope's life.
class UiScope {
public:
    explicit UiScope(IUiService* service) { ReportServices::SetUi(service); }
    ~UiScope() { ReportServices::SetUi(nullptr); }
    UiScope(const UiScope&) = delete;
    UiScope& operator=(const UiScope&) = delete;
};
