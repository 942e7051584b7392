// Prepared-report files that cannot be taken as they are, and pictures a save cannot copy as
// they were read: a file cut short anywhere, or written to while it is read, is refused in the
// program's words naming it and saying what is wrong and where, by the store as by every rptool
// command that reads one, and the store keeps what it showed; a picture the pages do not hold
// is saved whole from where it stands (bytes in memory, a file, a file since removed), and one
// whose file changed is left out only where the user agreed, never without a word: otherwise
// the save is refused naming the file, and the file saved before stays as it was.

#include "EngineTestSupport.h"

#include "LongPictures.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/model/rpClass_views.h"
#include "report/model/rpPictureSource.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <string>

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
        EXPECT_EQ(copy.err, Refusal(file, cut.reason) + "\n");
        EXPECT_FALSE(QFileInfo::exists(out));
        const ProgramRun info = RunProgram(testsupport::WithLocale(GetParam(), {DAX_RPTOOL, "zp3-info", file.toStdString()}));
        EXPECT_EQ(info.status, 2);
        EXPECT_EQ(info.err, Refusal(file, cut.reason) + "\n");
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
            if (c.then == Then::Removed)
                ASSERT_TRUE(QFile::remove(source));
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
            if (!c.kept)
                EXPECT_EQ(prepared.Store().PictureCache().SourcesChanged().size(), 1);
            save(saved);
            EXPECT_EQ(testsupport::PictureInFile(saved.toStdString(), true), c.kept ? whole : leftOut);
        }
    }
}

DAX_INSTANTIATE_UNDER_LOCALES(DamagedPreparedFiles);

} // namespace
