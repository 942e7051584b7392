/*
 * Maps help-file topic paths onto a folder of HTML pages and opens them through a URL opener. Find
 * builds a FolderHelpViewer over the first folder from Candidates that exists. ShowTopic turns a
 * path into a page with PageOf, checks that the file is there, and hands its local URL to the
 * opener. The free functions turn a report window's topic into a page name and back into a help
 * path; ShowHelpPage shows an error box when the folder or the page is missing.
 */
#include "HelpViewer.h"
#include "Texts.h"

#include "report/core/Formats.h"
#include "report/core/Services.h"
#include "report/core/Variant.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

UrlOpener DesktopUrlOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

FolderHelpViewer::FolderHelpViewer(QString folder, UrlOpener opener)
    : folder_(std::move(folder)), opener_(std::move(opener))
{
}

QStringList FolderHelpViewer::Candidates(const QString& programFolder)
{
    const QDir program(programFolder);
    QStringList folders;
    // Each candidate is resolved against the program folder and cleaned, so "/opt/app/bin" with
    // "../share/daxconfig/help" gives "/opt/app/share/daxconfig/help".
    for (const QString& candidate : {QStringLiteral("help"), QStringLiteral("../share/daxconfig/help")})
        folders << QDir::cleanPath(program.absoluteFilePath(candidate));
    return folders;
}

std::unique_ptr<HelpViewer> FolderHelpViewer::Find(const QString& programFolder, UrlOpener opener)
{
    for (const QString& candidate : Candidates(programFolder)) {
        const QFileInfo folder(candidate);
        if (folder.isDir())
            return std::make_unique<FolderHelpViewer>(folder.canonicalFilePath(), std::move(opener));
    }
    // ShowHelpPage treats a null viewer as "no help folder at all".
    return nullptr;
}

QString FolderHelpViewer::PageOf(const QString& path) const
{
    const QString prefix = QString::fromUtf8(kHelpFile) + QStringLiteral("::/");
    // The prefix matches case-insensitively, and the page keeps its ".htm":
    // "DaxConfigurator.chm::/Designer.htm" opens folder_/Designer.htm.
    if (!path.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    const QString page = path.mid(prefix.size());
    // A topic is one page of the folder: nothing may lead out of it.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || page.contains(QLatin1Char('\\')) ||
        page.startsWith(QLatin1Char('.')))
        return {};
    return QDir(folder_).filePath(page);
}

bool FolderHelpViewer::ShowTopic(const QString& path)
{
    const QString page = PageOf(path);
    // A page the folder lacks is not handed on: the desktop would only say that a file is
    // missing, in its own words.
    if (page.isEmpty() || !QFileInfo(page).isFile())
        return false;
    // Without an opener, the page still counts as shown and the call gives true.
    if (opener_)
        opener_(QUrl::fromLocalFile(page));
    return true;
}

QString HelpTopicPath(const QString& page)
{
    // For example, "introduction" gives "DaxConfigurator.chm::/introduction.htm", which PageOf
    // maps back to folder_/introduction.htm.
    return QString::fromUtf8(FolderHelpViewer::kHelpFile) + QStringLiteral("::/") + page + QStringLiteral(".htm");
}

QString ReportHelpPage(const QString& topic)
{
    // The report windows name their pages as their help file does ("::/Designer.htm").
    QString page = topic.startsWith(QStringLiteral("::/")) ? topic.mid(3) : topic;
    // For example, "::/Designer.htm" gives "Designer", while "" or "::/" falls back to
    // kContentsPage.
    if (page.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
        page.chop(4);
    return page.isEmpty() ? QString::fromUtf8(FolderHelpViewer::kContentsPage) : page;
}

QString HelpTopicMissingText(const QString& page)
{
    return FormatText(desktoptexts::kHelpTopicMissingFormat, {Variant(page)});
}

QString HelpFolderMissingText(const QString& programFolder)
{
    QStringList folders;
    for (const QString& folder : FolderHelpViewer::Candidates(programFolder))
        folders << QStringLiteral("«") + QDir::toNativeSeparators(folder) + QStringLiteral("»");
    return FormatText(desktoptexts::kHelpFolderMissingFormat,
                      {Variant(folders.join(QString::fromUtf8(desktoptexts::kFoldersOr)))});
}

void ShowHelpPage(HelpViewer* viewer, const QString& programFolder, const QString& page)
{
    QString missing;
    if (viewer == nullptr)
        missing = HelpFolderMissingText(programFolder);
    else if (!viewer->ShowTopic(HelpTopicPath(page)))
        missing = HelpTopicMissingText(page);
    // An empty text means the topic was shown, so no box appears.
    if (!missing.isEmpty())
        ReportServices::Ui().MessageDlg(QString::fromUtf8(desktoptexts::kHelpCaption), missing, UiMessageType::Error,
                                        UiButtons({mbOK}));
}
