#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

// Shows a topic of the program's help. A topic is addressed the way the help file names it:
// "DaxConfigurator.chm::/<topic>.htm".
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // False when the help has no such topic (nothing was shown).
    virtual bool ShowTopic(const QString& path) = 0;
};

// Opens a link or a file in the desktop's own program (the browser for web addresses and
// help pages). Windows take one so that tests can see what would be opened.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener DesktopUrlOpener();

// The help pages as a folder of "<topic>.htm" files: the topic of a help-file path maps to
// the page of that name, which the URL opener shows.
class FolderHelpViewer : public HelpViewer {
public:
    static constexpr const char* kHelpFile = "DaxConfigurator.chm";
    static constexpr const char* kContentsPage = "introduction"; // the page of the contents

    FolderHelpViewer(QString folder, UrlOpener opener);

    // The viewer over the first folder of help pages found (Candidates): "help" beside the
    // program, then "share/daxconfig/help" above it. None when there is no such folder.
    static std::unique_ptr<HelpViewer> Find(const QString& programFolder, UrlOpener opener);
    // The folders looked in, in that order, as full paths.
    static QStringList Candidates(const QString& programFolder);

    // A path of another help file, one that names no topic, or a topic whose page the folder
    // lacks shows nothing and gives false.
    bool ShowTopic(const QString& path) override;
    // The page of a help-file path, or an empty text when the path names none.
    QString PageOf(const QString& path) const;

private:
    QString folder_;
    UrlOpener opener_;
};

// The help path of a topic page ("DaxConfigurator.chm::/<page>.htm").
QString HelpTopicPath(const QString& page);
// The page a report window's topic names ("::/Designer.htm" is "Designer"); the contents'
// page ("introduction") for a window without a topic of its own.
QString ReportHelpPage(const QString& topic);
// What help says when the folder lacks a topic's page, and when there is no help folder at all
// (naming where it was looked for).
QString HelpTopicMissingText(const QString& page);
QString HelpFolderMissingText(const QString& programFolder);
// Shows the topic `page` of the program in `programFolder` through `viewer` (none: no help
// folder was found); where nothing can be shown, the help box says why (where help is looked
// for, or that the folder lacks the page), titled alike in every window of every program.
void ShowHelpPage(HelpViewer* viewer, const QString& programFolder, const QString& page);
