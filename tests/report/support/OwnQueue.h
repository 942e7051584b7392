#pragma once

// A queue of a CUPS scheduler of the test's own, as the program's printing tests print on it.

#include "OwnCupsScheduler.h"
#include "Subprocess.h"

#include "report/engine/rpPrinter.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace apptest {

// One queue of a CUPS scheduler of the test's own, "Capture" (raw) or "Margins" (described with
// unprintable margins), listed as the program lists printers.
class OwnQueue {
public:
    explicit OwnQueue(QString name) : name_(std::move(name)), scheduler_(spool_.path()), server_(scheduler_.Socket())
    {
        if (!scheduler_.Started())
            return;
        const std::string model = name_ == u"Margins" ? "-P " + Quoted(scheduler_.MarginsPpd())
                                  : name_ == u"Trays" ? "-P " + Quoted(scheduler_.TraysPpd())
                                                      : "-m raw";
        added_ = Run("lpadmin -p " + name_.toStdString() + " -E -v "
                         + Quoted(QStringLiteral("capture:") + scheduler_.Jobs()) + " " + model + " 2>&1");
        // The printers are listed once a process: an earlier test's list is dropped.
        ResetPrintersInstance();
    }

    const QString& Name() const { return name_; }
    // One more queue of the scheduler, raw, named `name`; true when added.
    bool AddRawQueue(const QString& name)
    {
        const std::string added = Run("lpadmin -p " + name.toStdString() + " -E -v "
                                          + Quoted(QStringLiteral("capture:") + scheduler_.Jobs()) + " -m raw 2>&1");
        ResetPrintersInstance();
        return added.rfind("0:", 0) == 0;
    }
    bool Ready() const { return added_.rfind("0:", 0) == 0; }
    std::string Log() const { return added_ + scheduler_.ErrorLog(); }
    // The jobs the queue took, finished or not: one line each.
    QStringList Jobs() const
    {
        std::string output;
        testsupport::RunCommand("lpstat -W all -o " + Quoted(name_), output);
        return QString::fromStdString(output).split(u'\n', Qt::SkipEmptyParts);
    }
    // The arguments the back end got for the job listed as `job` (number, user, title, copies,
    // options, file), one an item; empty when it did not reach the back end.
    QStringList JobArguments(const QString& job) const
    {
        const QString id = job.section(u' ', 0, 0).section(u'-', -1);
        const QString file = scheduler_.Jobs() + QStringLiteral("/job-%1.args").arg(id);
        QFile arguments(file);
        if (!testsupport::WaitForFile(file) || !arguments.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(arguments.readAll()).split(u'\n');
    }
    // The file of the data of the job listed as `job` (the document the back end got); empty when
    // it did not reach the back end.
    QString JobData(const QString& job) const
    {
        const QString id = job.section(u' ', 0, 0).section(u'-', -1);
        if (!testsupport::WaitForFile(scheduler_.Jobs() + QStringLiteral("/job-%1.args").arg(id)))
            return QString();
        return scheduler_.Jobs() + QStringLiteral("/job-%1.data").arg(id);
    }
    // What pdfinfo reads from the data of the job listed as `job` (pages 1 to 99); empty when it
    // did not reach the back end.
    QString JobInfo(const QString& job) const
    {
        const QString data = JobData(job);
        return data.isEmpty() ? QString() : QString::fromStdString(Run("pdfinfo -f 1 -l 99 " + Quoted(data)));
    }

private:
    // A command's exit status, a colon and what it printed.
    static std::string Run(const std::string& command)
    {
        std::string output;
        const int status = testsupport::RunCommand(command, output);
        return std::to_string(status) + ":" + output;
    }
    static std::string Quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

    QString name_;
    QTemporaryDir spool_;
    testsupport::OwnCupsScheduler scheduler_;
    testsupport::CupsServerScope server_;
    std::string added_;
};

} // namespace apptest
