// Prepared-report files that cannot be taken as they are, and pictures a save cannot copy as
// they were read: a file cut short anywhere, or written to while it is read, is refused in the
// program's words naming it and saying what is wrong and where, by the store as by every rptool
// command that reads one, and the store keeps what it showed; a picture the pages do not hold
// is saved whole from where it stands (bytes in memory, a file, a file since removed), and one
// whose file changed is left out only where the user agreed, never without a word: otherwise
// the save is refused naming the file, and the file saved before stays as it was.

#include "EngineTestSupport.h"

#include "LongPictures.h"
#include "NoiseImages.h"
#include "PictureLists.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/core/ScopeGuard.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpPictureLimits.h"
#include "report/model/rpPictureSource.h"
#include "report/script/sc_iinterpreter_script.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace enginetest;

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

// The two-page store with a second picture long enough to be held as bytes while it is read
// (its digits pass the reader's threshold), saved.
QByteArray TwoPagesWithALongPicture()
{
    PreparedReport prepared = BuildTwoPageStore();
    QByteArray bytes = BmpBytes();
    bytes.append(QByteArray(96 * 1024, '\x5A'));
    TrpPictureView view;
    TrpPicture picture;
    picture.SetData(QStringLiteral("BMP"), bytes);
    view.SetPicture(picture);
    prepared.Store().PictureCache().AddPicture(&view);
    EXPECT_EQ(view.ImageIndex, 2);
    return SaveStore(prepared.Store());
}

std::string Refusal(const QString& file, const std::string& reason)
{
    return "Подготовленный отчёт «" + file.toStdString() + "» не открыт: " + reason;
}

class DamagedPreparedFiles : public testsupport::UnderLocale {};

// The rows of a list built by BuildPictureList get their picture from `link` (a FileLink with
// expressions): linked, or loaded by the report's script on every row (the view's LoadFromFile in
// its OnBeforePrint, the folder of `link` allowed to it).
void LinkOrLoad(TrpReport& report, TrpPictureView& view, const QString& link, bool loadedByScript)
{
    if (!loadedByScript) {
        view.FileLink = link;
        return;
    }
    const QFileInfo file(link);
    report.Script().FileAccess().AllowFolder(file.path());
    view.OnBeforePrint = QStringLiteral("LogoOnBeforePrint");
    // The expression's brackets as the script's calculation of it.
    QString name = QStringLiteral("'") + link + QStringLiteral("'");
    name.replace(QStringLiteral("[<Line#> mod 3]"), QStringLiteral("' + IntToStr(<Line#> mod 3) + '"));
    report.SetScriptText({QStringLiteral("procedure LogoOnBeforePrint(Sender: TrpComponent);"), QStringLiteral("begin"),
                          QStringLiteral("  Logo.LoadFromFile(%1)").arg(name), QStringLiteral("end;"), QStringLiteral("begin"),
                          QStringLiteral("end.")});
}

// A file cut short: in its header, before anything, inside a page's tag, between the tags of a
// page, inside a long picture's digits, inside the last end tag. The store refuses it naming the
// file and the byte it ends at (and the element left open, where it ends between tags) and shows
// what it showed before; rptool's zp3 commands refuse it with the same words and write nothing.
// (The reader's own words were "Invalid file format", naming nothing; a file cut between its
// tags opened with the pages read so far.)
TEST_P(DamagedPreparedFiles, ACutShortFileIsRefusedNamingItAndWhereItEnds)
{
    const QByteArray whole = TwoPagesWithALongPicture();
    const qsizetype secondPage = whole.indexOf("<page0>", whole.indexOf("</page0>"));
    ASSERT_GT(secondPage, 0);
    const qsizetype memo = whole.indexOf("<m2 u=\"Строка 4\"/>");
    ASSERT_GT(memo, 0);
    const qsizetype longDigits = whole.indexOf("<item stream=\"", whole.indexOf("<item stream=\"") + 1) + 14;
    ASSERT_GT(longDigits, 14);
    struct Cut {
        const char* name;
        qsizetype at;        // the bytes kept
        std::string reason;  // what the refusal says
    };
    const Cut kCuts[] = {
        {"nothing left", 0, "в его начале нет заголовка XML, это не подготовленный отчёт"},
        {"in its header", 20, "файл обрывается на байте 20 посреди тега"},
        {"inside a page's tag", memo + 9, "файл обрывается на байте " + std::to_string(memo + 9) + " посреди тега"},
        {"between a page's tags", memo,
         "файл обрывается на байте " + std::to_string(memo) + ", элемент «b2» не закрыт"},
        {"after a page", secondPage,
         "файл обрывается на байте " + std::to_string(secondPage) + ", элемент «previewpages» не закрыт"},
        {"inside a long picture's digits", longDigits + 100001,
         "файл обрывается на байте " + std::to_string(longDigits + 100001) + " посреди длинного значения (рисунка)"},
        {"inside its last end tag", whole.size() - 3,
         "файл обрывается на байте " + std::to_string(whole.size() - 3) + " посреди тега"},
    };
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Отчёт за март.zp3"));
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    const QByteArray before = SaveStore(store);
    for (const Cut& cut : kCuts) {
        SCOPED_TRACE(cut.name);
        WriteFileBytes(file, whole.left(cut.at));
        try {
            store.LoadFromFile(file, true);
            ADD_FAILURE() << "opened";
        } catch (const platform::Exception& refused) {
            EXPECT_EQ(refused.Message(), Refusal(file, cut.reason));
        }
        EXPECT_EQ(SaveStore(store).toStdString(), before.toStdString()) << "the store changed";
        const QString out = folder.filePath(QStringLiteral("again.zp3"));
        const ProgramRun copy = RunProgram(
            testsupport::WithLocale(GetParam(), {DAX_RPTOOL, "zp3-roundtrip", file.toStdString(), out.toStdString()}));
        EXPECT_EQ(copy.status, 2);
        EXPECT_EQ(copy.err, "rptool zp3-roundtrip: " + Refusal(file, cut.reason) + "\n");
        EXPECT_FALSE(QFileInfo::exists(out));
        const ProgramRun info = RunProgram(testsupport::WithLocale(GetParam(), {DAX_RPTOOL, "zp3-info", file.toStdString()}));
        EXPECT_EQ(info.status, 2);
        EXPECT_EQ(info.err, "rptool zp3-info: " + Refusal(file, cut.reason) + "\n");
        EXPECT_EQ(info.out, "");
    }
    // Whole, it opens.
    WriteFileBytes(file, whole);
    ASSERT_TRUE(store.LoadFromFile(file, true));
    EXPECT_EQ(store.PictureCache().Count(), 2);
}

// A file written to while the store reads it (appended to: another program saving over it) is
// refused naming it, wherever the read stood, and the store keeps what it showed; read again as
// it now is, it opens.
TEST_P(DamagedPreparedFiles, AFileChangedWhileItIsReadIsRefusedNamingIt)
{
    const QByteArray whole = TwoPagesWithALongPicture();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Отчёт.zp3"));
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    for (const qint64 after : {qint64{100}, qint64{whole.indexOf("<picturecache>") + 60000}, qint64{whole.size() - 10}}) {
        SCOPED_TRACE(after);
        const QByteArray before = SaveStore(store);
        WriteFileBytes(file, whole);
        testsupport::FileChangedWhileRead read(file, after, [&file] {
            QFile other(file);
            ASSERT_TRUE(other.open(QIODevice::Append));
            other.write(" ");
        });
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        try {
            store.LoadFromStream(read, false);
            ADD_FAILURE() << "opened";
        } catch (const platform::Exception& refused) {
            EXPECT_EQ(refused.Message(), "Файл «" + file.toStdString() + "» не открыт: он изменился, пока его читали");
        }
        EXPECT_TRUE(read.Changed());
        EXPECT_EQ(SaveStore(store).toStdString(), before.toStdString()) << "the store changed";
        read.close();
        ASSERT_TRUE(store.LoadFromFile(file, true));
    }
}

// A picture longer than the pages hold, saved into a prepared-report file (as zp3-roundtrip,
// prepare --out and the preview save them): whole from where it stands, held in memory or in a
// file, and from a file since removed; from a file written to since, refused naming the file
// (the file saved before stays as it was) unless the user agreed to leave it out, when its kind
// and length stand for it; from a file written to while the save copies it, refused whatever the
// user agreed to. Python reads the picture each file holds.
TEST_P(DamagedPreparedFiles, ALongPictureIsSavedWholeOrTheSaveIsRefused)
{
    constexpr qint64 kLength = 3 * 1024 * 1024 + 4;
    QByteArray content(kLength, Qt::Uninitialized);
    for (qint64 i = 0; i < kLength; ++i)
        content[i] = static_cast<char>((i * 11 + i / 263) % 255);
    const std::string whole =
        std::to_string(kLength) + " " + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString();
    const std::string leftOut = "EMF " + std::to_string(kLength) + " kind and length only";
    enum class Where { Held, File };
    enum class Then { Nothing, Removed, Appended, RewrittenKeepingTime, AppendedWhileCopied };
    struct Case {
        const char* name;
        Where where;
        Then then;
        bool kept; // the picture saved whole; else refused, or left out where agreed
    };
    const Case kCases[] = {
        {"held in memory", Where::Held, Then::Nothing, true},
        {"held in memory, its file written to while copied", Where::Held, Then::AppendedWhileCopied, true},
        {"in its file", Where::File, Then::Nothing, true},
        {"in its file, since removed", Where::File, Then::Removed, true},
        {"in its file, since appended to", Where::File, Then::Appended, false},
        {"in its file, since rewritten with its size and time kept", Where::File, Then::RewrittenKeepingTime, false},
        {"in its file, written to while copied", Where::File, Then::AppendedWhileCopied, false},
    };
    for (const Case& c : kCases) {
        for (const auto changed : {TrpChangedPictures::Refused, TrpChangedPictures::KindAndLength}) {
            const bool agreed = changed == TrpChangedPictures::KindAndLength;
            SCOPED_TRACE(std::string(c.name) + (agreed ? ", left out if changed" : ", refused if changed"));
            QTemporaryDir folder;
            const QString source = folder.filePath(QStringLiteral("Рисунок.emf"));
            WriteFileBytes(source, content);
            QFile opened(source);
            ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
            PreparedReport prepared;
            TrpPictureView view;
            view.Picture().SetOmitted(QStringLiteral("EMF"), kLength,
                                      c.where == Where::Held ? TrpPictureSource::InBytes(content, 0, kLength, false)
                                                             : TrpPictureSource::InFile(opened.handle(), 0, kLength, false));
            opened.close();
            prepared.Store().PictureCache().AddPicture(&view);
            ASSERT_EQ(view.ImageIndex, 1);
            const QString named = QFileInfo(source).canonicalFilePath();
            const std::string changedSince = "Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, из "
                                             "которых они сохраняются, с тех пор изменились:\n№ 1: EMF, "
                                             + std::to_string(kLength) + " байт, файл «" + named.toStdString() + "»";
            const std::string changedWhileCopied = "Отчёт не записан: файл «" + named.toStdString()
                                                   + "», из которого копировался рисунок длиной " + std::to_string(kLength)
                                                   + " байт, изменился, пока из него читался";
            const auto append = [&source] {
                QFile file(source);
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write("\n");
            };
            // Without being told, a save refuses (zp3-roundtrip's and prepare's, which ask nobody).
            const auto save = [&prepared, agreed, changed](const QString& file) {
                if (agreed)
                    prepared.Store().SaveToFile(file, changed);
                else
                    prepared.Store().SaveToFile(file);
            };
            if (c.then == Then::AppendedWhileCopied) {
                testsupport::SlowOutput output(1 << 20, append);
                try {
                    if (agreed)
                        prepared.Store().SaveToStream(output, changed);
                    else
                        prepared.Store().SaveToStream(output);
                    EXPECT_TRUE(c.kept) << "the save went on";
                } catch (const platform::Exception& refused) {
                    EXPECT_FALSE(c.kept) << refused.Message();
                    EXPECT_EQ(refused.Message(), changedWhileCopied);
                }
                continue;
            }
            if (c.then == Then::Removed) {
                ASSERT_TRUE(QFile::remove(source));
            }
            if (c.then == Then::Appended)
                append();
            if (c.then == Then::RewrittenKeepingTime) {
                testsupport::RewriteKeepingSizeAndTime(source.toStdString(), kLength / 2);
                if (HasFatalFailure())
                    return;
            }
            const QString saved = folder.filePath(QStringLiteral("Отчёт.zp3"));
            const QByteArray earlier = "pages saved earlier";
            WriteFileBytes(saved, earlier);
            if (!c.kept && !agreed) {
                try {
                    save(saved);
                    ADD_FAILURE() << "saved";
                } catch (const platform::Exception& refused) {
                    EXPECT_EQ(refused.Message(), changedSince);
                }
                EXPECT_EQ(ReadFileBytes(saved), earlier) << "the refused save wrote the file";
                continue;
            }
            // Agreed to, the question before it read the file (the preview asks so): what it found
            // changed is left out.
            if (!c.kept) {
                EXPECT_EQ(prepared.Store().PictureCache().SourcesChanged().size(), 1);
            }
            save(saved);
            EXPECT_EQ(testsupport::PictureInFile(saved.toStdString(), true), c.kept ? whole : leftOut);
        }
    }
}

// A picture file linked by FileLink that changes while the run reads it (a block at a time, the
// tests' hook called after each): grown by a byte, cut short, or written over in place, it is no
// picture the link named, and the run stops naming the file, at every length: a picture of a few
// megabytes read into the pages (which was left out with success, or taken as far as it had
// grown) as much as one longer than the pages hold (kept where it stands, read once for its
// digests). Made unreadable meanwhile, it is read whole through the file already open, as is one
// left alone: the pages hold it whole, as Python reads it.
TEST(LinkedPictureFiles, APictureThatChangesWhileTheRunReadsItStopsTheRun)
{
    QByteArray start(108, '\0');
    start[0] = 1;      // the header record
    start[4] = 108;    // of 108 bytes
    start.replace(40, 4, " EMF");
    const QByteArray photograph = testsupport::NoiseImage(1100, 1000, 17, "PNG"); // three blocks and more
    ASSERT_GT(photograph.size(), 3 * 1048576);
    enum class Change { None, Grown, CutShort, WrittenOver, Unreadable };
    const struct {
        const char* name;
        Change change;
    } kChanges[] = {{"left alone", Change::None},
                    {"grown by a byte", Change::Grown},
                    {"cut short", Change::CutShort},
                    {"written over in place", Change::WrittenOver},
                    {"made unreadable", Change::Unreadable}};
    // Linked, and loaded by the script on every row (which refuses a file past 64 MiB as before).
    for (const auto& [large, loadedByScript] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        const qint64 length = large ? kMaxPictureBytes + 1 : photograph.size();
        for (const auto& c : kChanges) {
            SCOPED_TRACE(std::string(large ? "past 64 MiB, " : "of a few MB, ") + (loadedByScript ? "loaded, " : "linked, ") + c.name);
            QTemporaryDir folder;
            const QString file = folder.filePath(large ? QStringLiteral("Большой рисунок.emf") : QStringLiteral("Снимок.png"));
            if (large) {
                WriteFileBytes(file, start);
                ASSERT_TRUE(QFile::resize(file, length));
            } else {
                WriteFileBytes(file, photograph);
            }
            const auto report = NewSilentReport();
            report->EngineOptions().DoublePass = false;
            testsupport::BuildPictureList(*report, 1, [&](TrpPictureView& view) { LinkOrLoad(*report, view, file, loadedByScript); });
            bool changed = false;
            TrpPictureSource::SetBlockReadHook([&](qint64 read) {
                if (changed || c.change == Change::None || read >= length)
                    return;
                changed = true;
                QFile other(file);
                switch (c.change) {
                case Change::Grown:
                    ASSERT_TRUE(other.open(QIODevice::Append));
                    other.write("\n");
                    break;
                case Change::CutShort:
                    ASSERT_TRUE(QFile::resize(file, length / 2 + 2));
                    break;
                case Change::WrittenOver:
                    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
                    ASSERT_TRUE(other.seek(length / 2));
                    other.write("written over");
                    break;
                case Change::Unreadable:
                    ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0), 0);
                    break;
                case Change::None:
                    break;
                }
            });
            const ScopeGuard unhooked([] { TrpPictureSource::SetBlockReadHook(nullptr); });
            // Stopped as rptool's prepare takes it: raised, or among the report's errors.
            bool run = false;
            std::string said;
            try {
                run = report->PrepareReport();
            } catch (const platform::Exception& failure) {
                said = failure.Message();
            }
            if (said.empty())
                said = report->Errors().join(u'|').toStdString();
            EXPECT_EQ(changed, c.change != Change::None);
            if (c.change != Change::None && c.change != Change::Unreadable) {
                EXPECT_FALSE(run) << "the run went on";
                EXPECT_EQ(said, "Файл «" + file.toStdString() + "» не открыт: он изменился, пока его читали");
                continue;
            }
            ASSERT_TRUE(run) << said;
            if (large && c.change == Change::Unreadable) {
                // Kept where it stands, as it was read: a save copies all of it (as left alone).
                EXPECT_EQ(StoreOf(*report).PictureCache().CopiedThroughBytes(), length);
                EXPECT_TRUE(StoreOf(*report).PictureCache().SourcesChanged().isEmpty());
                ::chmod(file.toLocal8Bit().constData(), 0644);
                continue;
            }
            const QString saved = folder.filePath(QStringLiteral("Отчёт.zp3"));
            StoreOf(*report).SaveToFile(saved);
            if (large)
                EXPECT_EQ(testsupport::PictureInFile(saved.toStdString(), true),
                          testsupport::LongPictureDigest("EMF", start, length).substr(4));
            else
                EXPECT_EQ(StoreOf(*report).PictureCache().PictureBytes(1), photograph);
            ::chmod(file.toLocal8Bit().constData(), 0644);
        }
    }
}

// A list of 300 rows cycling three photographs, linked or loaded by the script on every row, run
// in two passes: each file is read once for the run (its blocks read once each), however many
// rows name it, and the pages hold the three pictures. Rows once read the file again whenever it
// was not the one the row before named (15.5 s for five PNGs against 0.07 s for one); the script
// read it again on every row (2.1 s for 3,000 rows against 0.57 s linked).
TEST(LinkedPictureFiles, AFileIsReadOncePerRun)
{
    for (const bool loadedByScript : {false, true}) {
        SCOPED_TRACE(loadedByScript ? "loaded by the script" : "linked");
        QTemporaryDir folder;
        std::vector<QByteArray> photographs;
        qint64 reads = 0;
        std::vector<qint64> lengths;
        for (int i = 0; i < 3; ++i) {
            photographs.push_back(testsupport::NoiseImage(700, 600, 31 + uint32_t(i), "PNG")); // more than a block
            lengths.push_back(photographs.back().size());
            WriteFileBytes(folder.filePath(QStringLiteral("%1.png").arg(i)), photographs.back());
        }
        const auto report = NewSilentReport();
        report->EngineOptions().DoublePass = true;
        testsupport::BuildPictureList(*report, 300, [&](TrpPictureView& view) {
            LinkOrLoad(*report, view, folder.filePath(QStringLiteral("[<Line#> mod 3].png")), loadedByScript);
        });
        TrpPictureSource::SetBlockReadHook([&](qint64 read) {
            if (std::find(lengths.begin(), lengths.end(), read) != lengths.end())
                ++reads;
        });
        const ScopeGuard unhooked([] { TrpPictureSource::SetBlockReadHook(nullptr); });
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        EXPECT_EQ(reads, 3);
        TrpPictureCache& pictures = StoreOf(*report).PictureCache();
        ASSERT_EQ(pictures.Count(), 3);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NE(std::find(photographs.begin(), photographs.end(), pictures.PictureBytes(i)), photographs.end());
    }
}

// A linked picture longer than the pages hold whose bytes would take the prepared file past its
// bound is kept as its kind and length only, and the run says so as it happens, naming the file;
// it said nothing then. The pages drawn afterwards (the preview, the exports, paper) say why
// its placeholder stands with the right reason: a metafile that long is never drawn, a raster
// picture is drawn from its file, so its length is no reason for it (it was said to be "longer
// than 67108864 bytes" on every later road).
TEST(LinkedPictureFiles, APictureLeftOutPastTheFilesBoundIsSaid)
{
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(small.save(&buffer, "PNG"));
    }
    QByteArray emf(108, '\0');
    emf[0] = 1;
    emf[4] = 108;
    emf.replace(40, 4, " EMF");
    const std::string later = ". В отчёте от него остаются только вид и длина, а на его месте печатается серый прямоугольник.";
    const struct {
        const char* kind;
        QByteArray start; // the file's first bytes; the rest up to its length is a hole of zeros
        std::string drawn; // what drawing its page says
    } kinds[] = {
        {"EMF", emf,
         "Рисунок-метафайл «Logo» (EMF) не будет нарисован: он длиннее " + std::to_string(kMaxPictureBytes) + " байт" + later},
        {"PNG", png, "Рисунок «Logo» (PNG) не будет нарисован: его данные не вошли в отчёт" + later},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Большой рисунок.") + QString::fromLatin1(kind.kind).toLower());
        WriteFileBytes(file, kind.start);
        ASSERT_TRUE(QFile::resize(file, kMaxPictureBytes + 1));
        const auto report = NewSilentReport();
        report->EngineOptions().DoublePass = false;
        testsupport::BuildPictureList(*report, 2, [&](TrpPictureView& view) { view.FileLink = file; });
        StoreOf(*report).SetFileLimit(16 * 1048576);
        ASSERT_TRUE(report->PrepareReport()) << report->Errors().join(u'|').toStdString();
        EXPECT_EQ(StoreOf(*report).RunPictureFaults().TakeNew().join(u'|').toStdString(),
                  std::string("Рисунок (") + kind.kind + ") длиной " + std::to_string(kMaxPictureBytes + 1)
                      + " байт из файла «" + file.toStdString()
                      + "» не вошёл в подготовленный отчёт: с ним отчёт был бы больше 16 МБ. От рисунка в отчёте остаются "
                        "только вид и длина, а на его месте печатается серый прямоугольник.");
        EXPECT_EQ(StoreOf(*report).PictureCache().Count(), 1);
        // A later road: the page drawn.
        QImage page(800, 1200, QImage::Format_RGB32);
        page.fill(Qt::white);
        TrpPictureFaults faults;
        {
            QPainter painter(&page);
            TrpDrawContext context;
            context.PictureFaults = &faults;
            StoreOf(*report).DrawPage(0, painter, 1, 1, 0, 0, context);
        }
        EXPECT_EQ(faults.TakeNew().join(u'|').toStdString(), kind.drawn);
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(DamagedPreparedFiles);

} // namespace
