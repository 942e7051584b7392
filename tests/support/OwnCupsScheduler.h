#pragma once

// A real CUPS scheduler of a test's own: cupsd in the foreground with its configuration, spool
// and a Unix socket in one temporary folder, no network listener, and a raw queue whose back end
// keeps each job's arguments ("job-N.args", one a line) and data ("job-N.data") in Jobs().
// Nothing depends on the machine's printers: CupsServerScope points libcups (in the test and in
// the programs it starts) at the test's scheduler, or at a socket where none runs.

#include "Subprocess.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

// Points libcups at `server` while it lives, in the programs a test starts and in the test's
// own process: libcups reads the server once and keeps its connection to it, so a process whose
// earlier test had a scheduler of its own would still ask that one (gone with its test) and
// list none of this test's queues.
class CupsServerScope {
public:
    explicit CupsServerScope(const QString& server)
    {
        if (const char* old = std::getenv("CUPS_SERVER"))
            previous_ = old;
        ::setenv("CUPS_SERVER", server.toLocal8Bit().constData(), 1);
        ForgetServer();
    }
    ~CupsServerScope()
    {
        if (previous_.empty())
            ::unsetenv("CUPS_SERVER");
        else
            ::setenv("CUPS_SERVER", previous_.c_str(), 1);
        ForgetServer();
    }
    CupsServerScope(const CupsServerScope&) = delete;
    CupsServerScope& operator=(const CupsServerScope&) = delete;

private:
    // Has libcups, when the process has loaded it, drop the server it read and the connection
    // it keeps, so that it reads CUPS_SERVER again at its next request. (A process that has not
    // loaded it yet reads the variable when it first asks.)
    static void ForgetServer()
    {
        void* cups = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (cups == nullptr)
            return;
        using SetServer = void (*)(const char*);
        if (auto set = reinterpret_cast<SetServer>(::dlsym(cups, "cupsSetServer")))
            set(nullptr);
        ::dlclose(cups);
    }

    std::string previous_;
};

// The scheduler and the queue's back end run on their own: waits for them are bounded
// generously, for a busy machine.
constexpr int kCupsWaitMilliseconds = 60000;

// Waits (bounded) until the file exists.
inline bool WaitForFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path)) {
        if (timer.elapsed() > kCupsWaitMilliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class OwnCupsScheduler {
public:
    explicit OwnCupsScheduler(const QString& root) : root_(root)
    {
        QDir dir(root);
        for (const char* sub : {"conf", "bin/backend", "bin/filter", "spool", "tmp", "cache", "state", "log", "jobs"})
            dir.mkpath(QString::fromLatin1(sub));
        // The back end runs as user lp when the scheduler runs as root: it reaches the jobs
        // folder through folders it may enter.
        ::chmod(root.toLocal8Bit().constData(), 0755);
        ::chmod(dir.filePath(QStringLiteral("jobs")).toLocal8Bit().constData(), 0777);
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), dir.filePath(QStringLiteral("bin/daemon")));
        QFile::link(QStringLiteral("/usr/lib/cups/notifier"), dir.filePath(QStringLiteral("bin/notifier")));
        Write(QStringLiteral("bin/backend/capture"),
              "#!/bin/sh\n"
              "# Keeps each job: its arguments one a line, then its data.\n"
              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
              "dir=${DEVICE_URI#capture:}\n"
              "if [ $# -ge 6 ]; then cat \"$6\" > \"$dir/job-$1.data\"; else cat > \"$dir/job-$1.data\"; fi\n"
              "printf '%s\\n' \"$@\" > \"$dir/job-$1.args.tmp\"\n"
              "mv \"$dir/job-$1.args.tmp\" \"$dir/job-$1.args\"\n");
        ::chmod(dir.filePath(QStringLiteral("bin/backend/capture")).toLocal8Bit().constData(), 0755);
        Write(QStringLiteral("conf/cupsd.conf"), "Listen " + Socket().toUtf8()
                                                     + "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                                       "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                                                       "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                                                       "    Order deny,allow\n  </Limit>\n</Policy>\n");
        const QByteArray r = root.toUtf8();
        Write(QStringLiteral("conf/cups-files.conf"),
              "ServerRoot " + r + "/conf\nServerBin " + r + "/bin\nRequestRoot " + r + "/spool\nTempDir " + r
                  + "/tmp\nCacheDir " + r + "/cache\nStateDir " + r + "/state\nErrorLog " + r
                  + "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r
                  + "/log/page_log\nFileDevice No\nUser lp\nGroup lp\nSystemGroup root\n");
        process_ = std::make_unique<Subprocess>(std::vector<std::string>{
            "cupsd", "-f", "-c", (root + QStringLiteral("/conf/cupsd.conf")).toStdString(), "-s",
            (root + QStringLiteral("/conf/cups-files.conf")).toStdString()});
    }

    // A printer description for `lpadmin -P`: A4 (its default), A5 and Letter, each with
    // unprintable margins of 5 mm at the sides and 10 mm at top and bottom, taking the PDF of a
    // job as it is (the back end keeps it).
    QString MarginsPpd()
    {
        Write(QStringLiteral("conf/margins.ppd"), MarginsPpdText());
        return root_ + QStringLiteral("/conf/margins.ppd");
    }

    // The same printer with two paper trays, "Tray 1" (its default) and "Tray 2", and the
    // automatic choice.
    QString TraysPpd()
    {
        Write(QStringLiteral("conf/trays.ppd"),
              MarginsPpdText()
                  + "*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 20 AnySetup *InputSlot\n"
                    "*DefaultInputSlot: Tray1\n*InputSlot Auto/Automatic: \"\"\n"
                    "*InputSlot Tray1/Tray 1: \"<</MediaPosition 0>>setpagedevice\"\n"
                    "*InputSlot Tray2/Tray 2: \"<</MediaPosition 1>>setpagedevice\"\n*CloseUI: *InputSlot\n");
        return root_ + QStringLiteral("/conf/trays.ppd");
    }

    QString Socket() const { return root_ + QStringLiteral("/cups.sock"); }
    QString Jobs() const { return root_ + QStringLiteral("/jobs"); }
    // The scheduler runs and accepts connections. It tells no one when it is ready: its socket
    // file comes with the bind, and a connection is accepted once it listens.
    bool Started() const
    {
        if (!process_->Started() || !WaitForFile(Socket()))
            return false;
        const std::string path = Socket().toStdString();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool accepted =
                probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            if (probe >= 0)
                ::close(probe);
            if (accepted)
                return true;
            if (!process_->Running() || timer.elapsed() > kCupsWaitMilliseconds)
                return false;
            QThread::msleep(50);
        }
    }
    std::string ErrorLog() const
    {
        QFile file(root_ + QStringLiteral("/log/error_log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

private:
    static QByteArray MarginsPpdText()
    {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
              "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"MARGINS.PPD\"\n"
              "*Manufacturer: \"Test\"\n*Product: \"(Margins)\"\n*ModelName: \"Margins\"\n"
              "*ShortNickName: \"Margins\"\n*NickName: \"Margins\"\n*PSVersion: \"(3010.000) 0\"\n"
              "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n"
              "*LandscapeOrientation: Plus90\n*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
              "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
              "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
              "*PageSize A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
              "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
              "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
              "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
              "*PageRegion A5/A5: \"<</PageSize[420 595]>>setpagedevice\"\n"
              "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
              "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"14.17 28.35 580.83 813.65\"\n"
              "*ImageableArea A5/A5: \"14.17 28.35 405.83 566.65\"\n"
              "*ImageableArea Letter/US Letter: \"14.17 28.35 597.83 763.65\"\n"
              "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
              "*PaperDimension A5/A5: \"420 595\"\n*PaperDimension Letter/US Letter: \"612 792\"\n"
              "*DefaultResolution: 600dpi\n";
    }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(root_ + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    QString root_;
    std::unique_ptr<Subprocess> process_;
};

} // namespace testsupport
