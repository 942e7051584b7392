// The copy of a picture from the file it stands in, as a save makes it (a picture longer than a
// report holds, written again from the file it was read from): a file changed while the copy
// reads it stops the copy with the program's words, naming the file and the picture's length,
// however the change shows; a file the copy can still read as it was (renamed away, another put
// in its place under its name) is copied whole. The change is made by the copy's own sink after
// its first block, as a save's output may take its time, so nothing depends on a race.

#include "UnderLocale.h"

#include "report/core/ScriptErrors.h"
#include "report/model/rpPictureSource.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The picture's digits in the file: four blocks of the copy and a little more, after a head.
const QByteArray kHead = "<item stream=\"";
constexpr qint64 kPictureBytes = 2 * 1024 * 1024 + 3;

QByteArray PictureDigits()
{
    QByteArray bytes(kPictureBytes, '\0');
    for (qint64 i = 0; i < kPictureBytes; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes.toHex().toUpper();
}

// Writes `bytes` at `at` in place, neither growing nor cutting the file.
void Overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct ChangeCase {
    const char* name;
    std::function<void(const QString& path)> change; // made after the first block was handed on
    bool refused;
};

const ChangeCase kChanges[] = {
    {"GrownAtItsEnd",
     [](const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::Append));
         file.write("\n");
     },
     true},
    {"CutShortWithinThePicture",
     [](const QString& path) { ASSERT_TRUE(QFile::resize(path, kHead.size() + kPictureBytes)); }, true},
    {"ADigitNotYetReadMadeALetter", [](const QString& path) { Overwrite(path, kHead.size() + 3 * 1024 * 1024, "x"); },
     true},
    // Same size, digits still: only the file's stamp tells.
    {"DigitsRewrittenInPlace", [](const QString& path) { Overwrite(path, kHead.size() + 4 * 1024 * 1024, "77"); }, true},
    {"DigitsAlreadyCopiedRewritten", [](const QString& path) { Overwrite(path, kHead.size(), "77"); }, true},
    // The copy reads the file it opened, whatever its name now names.
    {"RenamedAway", [](const QString& path) { ASSERT_TRUE(QFile::rename(path, path + ".old")); }, false},
    {"AnotherFilePutInItsPlace",
     [](const QString& path) {
         QFile other(path + ".new");
         ASSERT_TRUE(other.open(QIODevice::WriteOnly));
         other.write(kHead + "00\"/>");
         other.close();
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_TRUE(QFile::rename(path + ".new", path));
     },
     false},
};

class PictureSourceCopy : public testsupport::UnderLocale {
protected:
    // Runs the copy with `change` made after its first block: the digits handed on, or the
    // error's message.
    static std::string Copy(const QString& path, const std::function<void(const QString&)>& change,
                            QByteArray& copied)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "not opened";
        const auto source = TrpPictureSource::InFile(file.handle(), kHead.size(), kPictureBytes, true);
        file.close();
        if (source == nullptr)
            return "no source";
        bool changed = false;
        try {
            source->ReadDigits([&](QByteArrayView digits) {
                copied.append(digits);
                if (!changed) {
                    changed = true;
                    change(path);
                }
            });
        } catch (const EReadError& failure) {
            return failure.Message();
        }
        return {};
    }
};

} // namespace

TEST_P(PictureSourceCopy, AFileChangedWhileItIsCopiedIsSaidNamingItAndAMovedOneIsCopiedWhole)
{
    const QByteArray digits = PictureDigits();
    for (const ChangeCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("picture.zp3"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(kHead + digits + "\"/>");
            // Written long ago: any write now gives the file another stamp.
            ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        }
        const QString named = QFileInfo(path).canonicalFilePath();
        QByteArray copied;
        const std::string said = Copy(path, c.change, copied);
        if (HasFatalFailure())
            return;
        if (c.refused) {
            EXPECT_EQ(said, "Отчёт не записан: файл «" + named.toStdString() + "», из которого копировался рисунок длиной "
                                + std::to_string(kPictureBytes) + " байт, изменился, пока из него читался");
        } else {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(copied == digits) << "the digits copied are not the picture's";
        }
    }
}

// A picture's bytes held in memory (a report file read whole, whose picture is longer than a
// report holds but within what a file's value carries; a prepared report read from bytes): the
// question before a save (Unchanged) and the copy (ReadDigits) read them as they are, as bytes
// or as digits, over several blocks. (The question called the empty block handler for bytes in
// memory, where the file's branch tested it: every save of such a report ended the program.)
TEST_P(PictureSourceCopy, BytesHeldInMemoryAreAskedAboutAndCopiedWhole)
{
    const QByteArray digits = PictureDigits();
    const QByteArray bytes = QByteArray::fromHex(digits);
    const QByteArray held = kHead + digits + "\"/>";
    struct Held {
        const char* name;
        std::shared_ptr<const TrpPictureSource> source;
    };
    const Held kHeld[] = {
        {"the picture's bytes", TrpPictureSource::InBytes(QByteArray(7, 'x') + bytes, 7, kPictureBytes, false)},
        {"its digits in a file's bytes", TrpPictureSource::InBytes(held, kHead.size(), kPictureBytes, true)},
        {"a part of them", TrpPictureSource::InBytes(held, 0, kPictureBytes + 1, true)->Part(7, kPictureBytes)},
    };
    for (const Held& h : kHeld) {
        SCOPED_TRACE(h.name);
        ASSERT_NE(h.source, nullptr);
        EXPECT_TRUE(h.source->Available());
        EXPECT_TRUE(h.source->Unchanged());
        EXPECT_EQ(h.source->FileName().toStdString(), "");
        QByteArray copied;
        h.source->ReadDigits([&copied](QByteArrayView block) { copied.append(block); });
        EXPECT_TRUE(copied == digits) << "the digits copied are not the picture's";
        EXPECT_TRUE(h.source->Unchanged());
    }
    // Bytes that end before the span does are no picture, asked about or copied.
    const auto cut = TrpPictureSource::InBytes(bytes.first(kPictureBytes - 1), 0, kPictureBytes, false);
    EXPECT_FALSE(cut->Available());
    EXPECT_FALSE(cut->Unchanged());
    EXPECT_THROW(cut->ReadDigits([](QByteArrayView) {}), EReadError);
}

DAX_INSTANTIATE_UNDER_LOCALES(PictureSourceCopy);
