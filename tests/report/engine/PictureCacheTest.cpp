// The picture cache: picture files of every kind come back byte for byte, in memory, in
// temporary files and through the hexadecimal text of prepared-report files; memory holds
// pictures only up to its budget, the rest going to a file; a folder that cannot hold the
// files gives an error and hands out no number.

#include "EngineTestSupport.h"

#include "report/model/rpClass_views.h"
#include "report/model/rpPictureSource.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

using namespace enginetest;

namespace {

QByteArray ImageBytes(const char* format, const QColor& color, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    for (int i = 0; i < size; ++i)
        image.setPixelColor(i, i, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

std::unique_ptr<TrpPictureView> ViewWith(const char* kind, const QByteArray& bytes)
{
    auto view = std::make_unique<TrpPictureView>();
    TrpPicture picture;
    picture.SetData(QString::fromLatin1(kind), bytes);
    view->SetPicture(picture);
    return view;
}

struct Kind {
    const char* Name;
    const char* Format;
};

const Kind kKinds[] = {{"PNG", "PNG"}, {"JPEG", "JPEG"}, {"BMP", "BMP"}};

class PictureCacheModes : public testing::TestWithParam<bool> {};

// Whoever tells pictures apart by their bytes (the PDF export, for every view on every page)
// hashes each picture of the cache once: the cache hashes a picture as it stores it (to know it
// again), and the views loaded from one number share that digest, known at once; another
// number has its own. The digest is MD5 (RFC 1321's own test values).
TEST_P(PictureCacheModes, ThePicturesOfOneNumberShareOneDigest)
{
    QTemporaryDir folder;
    TrpPictureCache cache;
    cache.SetUseFileCache(GetParam());
    cache.SetTempDir(folder.path());
    const QByteArray red = ImageBytes("PNG", Qt::red, 16);
    const QByteArray blue = ImageBytes("PNG", Qt::blue, 16);
    for (const QByteArray& png : {red, blue}) {
        auto view = ViewWith("PNG", png);
        cache.AddPicture(view.get());
    }
    std::vector<std::unique_ptr<TrpPictureView>> views;
    for (const int32_t number : {1, 1, 2}) {
        views.push_back(std::make_unique<TrpPictureView>());
        views.back()->ImageIndex = number;
        cache.GetPicture(views.back().get());
        EXPECT_TRUE(views.back()->Picture().DigestKnown());
    }
    const QByteArray digest = views[0]->Picture().Digest();
    EXPECT_EQ(digest, QCryptographicHash::hash(red, QCryptographicHash::Md5));
    EXPECT_EQ(views[1]->Picture().Digest(), digest);
    EXPECT_EQ(views[2]->Picture().Digest(), QCryptographicHash::hash(blue, QCryptographicHash::Md5));
    // A copy keeps it; a changed picture lets it go and is hashed anew.
    TrpPictureView copy;
    copy.SetPicture(views[0]->Picture());
    EXPECT_TRUE(copy.Picture().DigestKnown());
    TrpPicture changed;
    changed.Assign(views[0]->Picture());
    changed.SetData(QStringLiteral("BMP"), QByteArray("abc"));
    EXPECT_FALSE(changed.DigestKnown());
    EXPECT_EQ(changed.Digest().toHex(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(views[1]->Picture().DigestKnown());
    changed.SetData(QStringLiteral("BMP"), QByteArray("message digest"));
    EXPECT_EQ(changed.Digest().toHex(), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(views[0]->Picture().Digest(), digest);
}

TEST_P(PictureCacheModes, EveryKindComesBackByteForByte)
{
    QTemporaryDir folder;
    TrpPictureCache cache;
    cache.SetUseFileCache(GetParam());
    cache.SetTempDir(folder.path());
    std::vector<QByteArray> files;
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        files.push_back(ImageBytes(kKinds[i].Format, QColor::fromHsv(static_cast<int>(i) * 90, 200, 200), 16 + 8 * static_cast<int>(i)));
        auto view = ViewWith(kKinds[i].Name, files.back());
        cache.AddPicture(view.get());
        EXPECT_EQ(view->ImageIndex, static_cast<int32_t>(i + 1));
    }
    ASSERT_EQ(cache.Count(), 3);
    for (int32_t number = 1; number <= 3; ++number) {
        const Kind& kind = kKinds[number - 1];
        SCOPED_TRACE(kind.Name);
        EXPECT_EQ(cache.PictureBytes(number), files[static_cast<size_t>(number - 1)]);
        TrpPictureView view;
        view.ImageIndex = number;
        cache.GetPicture(&view);
        EXPECT_EQ(view.Picture().Kind(), kind.Name);
        EXPECT_EQ(view.Picture().Data(), files[static_cast<size_t>(number - 1)]);
    }

    // Through the hexadecimal text of a file, into a cache of the other mode.
    TrpXMLItem item;
    cache.SaveToXML(&item);
    ASSERT_EQ(item.Count(), 3);
    EXPECT_EQ(item.Items(0)->Text(), QStringLiteral("stream=\"") + QString::fromLatin1(files[0].toHex().toUpper()) + u'"');
    TrpPictureCache again;
    again.SetUseFileCache(!GetParam());
    again.SetTempDir(folder.path());
    again.LoadFromXML(&item);
    ASSERT_EQ(again.Count(), 3);
    for (int32_t number = 1; number <= 3; ++number)
        EXPECT_EQ(again.PictureBytes(number), files[static_cast<size_t>(number - 1)]);
}

// Each distinct picture is stored once, in memory and in files alike: a picture added again
// (another view, another copy of the same bytes) gets the number it has; other bytes, or a
// picture not held of another length or from another place, get their own.
TEST_P(PictureCacheModes, EachDistinctPictureIsStoredOnce)
{
    QTemporaryDir folder;
    QFile source(folder.filePath(QStringLiteral("source.bin")));
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(QByteArray(4096, 'x'));
    source.flush();
    const auto place = TrpPictureSource::InFile(source.handle(), 0, 4096, false);
    const auto otherPlace = TrpPictureSource::InFile(source.handle(), 0, 2048, false);
    const QByteArray red = ImageBytes("PNG", Qt::red, 16);
    // Other bytes handed the first picture's digest, as two pictures of one digest would have
    // it: the digest only tells the candidates, the bytes decide.
    const auto digestOfRed = [&red](const QByteArray& bytes) {
        auto view = ViewWith("PNG", bytes);
        view->Picture().ShareDigest(std::make_shared<QByteArray>(QCryptographicHash::hash(red, QCryptographicHash::Md5)));
        return view;
    };
    const auto notHeld = [](qint64 length, std::shared_ptr<const TrpPictureSource> where) {
        auto view = std::make_unique<TrpPictureView>();
        view->Picture().SetOmitted(QStringLiteral("EMF"), length, std::move(where));
        return view;
    };
    struct Added {
        const char* name;
        std::function<std::unique_ptr<TrpPictureView>()> view;
        int32_t number; // the number it gets
        int32_t count;  // the pictures stored then
    };
    const Added kAdded[] = {
        {"a picture", [&] { return ViewWith("PNG", red); }, 1, 1},
        {"the same bytes again", [&] { return ViewWith("PNG", QByteArray(red.constData(), red.size())); }, 1, 1},
        {"the same bytes named another kind", [&] { return ViewWith("BMP", red); }, 1, 1},
        {"other bytes", [&] { return ViewWith("PNG", ImageBytes("PNG", Qt::blue, 16)); }, 2, 2},
        {"a byte more", [&] { return ViewWith("PNG", red + QByteArray(1, '\0')); }, 3, 3},
        {"other bytes of the first's digest", [&] { return digestOfRed(ImageBytes("PNG", Qt::green, 16)); }, 4, 4},
        {"the first's bytes again, its digest known", [&] { return digestOfRed(red); }, 1, 4},
        {"not held, from a place", [&] { return notHeld(4096, place); }, 5, 5},
        {"not held, from the same place", [&] { return notHeld(4096, place->Part(0, 4096)); }, 5, 5},
        {"not held, from another place", [&] { return notHeld(2048, otherPlace); }, 6, 6},
        {"not held, from nowhere", [&] { return notHeld(4096, nullptr); }, 7, 7},
        {"not held, from nowhere again", [&] { return notHeld(4096, nullptr); }, 7, 7},
        {"the first again", [&] { return ViewWith("PNG", red); }, 1, 7},
    };
    TrpPictureCache cache;
    cache.SetUseFileCache(GetParam());
    cache.SetTempDir(folder.path());
    for (const Added& added : kAdded) {
        SCOPED_TRACE(added.name);
        auto view = added.view();
        cache.AddPicture(view.get());
        EXPECT_EQ(view->ImageIndex, added.number);
        EXPECT_EQ(cache.Count(), added.count);
    }
    EXPECT_EQ(cache.PictureBytes(1), red);
    EXPECT_EQ(cache.PictureBytes(4), ImageBytes("PNG", Qt::green, 16));
    TrpPictureView loaded;
    loaded.ImageIndex = 5;
    cache.GetPicture(&loaded);
    EXPECT_EQ(loaded.Picture().Source(), place);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFiles, PictureCacheModes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "files" : "memory"; });

TEST(PictureCache, EmptyPictureGetsNumberZeroAndNumbersOutsideClear)
{
    TrpPictureCache cache;
    TrpPictureView empty;
    empty.ImageIndex = 7;
    cache.AddPicture(&empty);
    EXPECT_EQ(empty.ImageIndex, 0);
    EXPECT_EQ(cache.Count(), 0);

    auto view = ViewWith("BMP", BmpBytes());
    cache.AddPicture(view.get());
    for (int32_t number : {0, -1, 2}) {
        TrpPictureView other;
        TrpPicture picture;
        picture.SetData(QStringLiteral("BMP"), BmpBytes(0xFF0000));
        other.SetPicture(picture);
        other.ImageIndex = number;
        cache.GetPicture(&other);
        EXPECT_TRUE(other.Picture().IsEmpty()) << number;
    }
}

TEST(PictureCache, FilesAreNamedRpPicAndGoWithClear)
{
    QTemporaryDir folder;
    TrpPictureCache cache;
    cache.SetUseFileCache(true);
    // Without a trailing separator, as a user types it.
    cache.SetTempDir(folder.path());
    auto view = ViewWith("BMP", BmpBytes());
    cache.AddPicture(view.get());
    cache.AddPicture(view.get());
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("rpPic*")}, QDir::Files);
    ASSERT_EQ(files.size(), 1); // both pictures in one segment
    EXPECT_EQ(cache.TempFiles().size(), 1);
    EXPECT_EQ(QFileInfo(cache.TempFiles().front()).fileName(), files.front());
    // Once there is a segment the mode and folder stay.
    cache.SetUseFileCache(false);
    EXPECT_TRUE(cache.UseFileCache());
    cache.Clear();
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("rpPic*")}, QDir::Files).isEmpty());
    EXPECT_EQ(cache.Count(), 0);
    cache.SetUseFileCache(false);
    EXPECT_FALSE(cache.UseFileCache());
}

TEST(PictureCache, EmptyTempDirUsesTheSystemFolder)
{
    QTemporaryDir folder;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", folder.path().toUtf8());
    {
        TrpPictureCache cache;
        cache.SetUseFileCache(true);
        auto view = ViewWith("BMP", BmpBytes());
        cache.AddPicture(view.get());
        ASSERT_EQ(cache.TempFiles().size(), 1);
        EXPECT_EQ(QFileInfo(cache.TempFiles().front()).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    }
    qputenv("TMPDIR", previous);
}

TEST(PictureCache, FolderBelowAPlainFileGivesAnErrorAndNoNumber)
{
    QTemporaryDir folder;
    const QString plainFile = folder.filePath(QStringLiteral("plain"));
    WriteFileBytes(plainFile, "x");
    TrpPictureCache cache;
    cache.SetUseFileCache(true);
    cache.SetTempDir(plainFile + QStringLiteral("/below"));
    auto view = ViewWith("BMP", BmpBytes());
    view->ImageIndex = 5;
    try {
        cache.AddPicture(view.get());
        FAIL() << "no error";
    } catch (const platform::Exception& error) {
        EXPECT_TRUE(QString::fromStdString(error.Message()).startsWith(u"Cannot create file")) << error.Message();
    }
    EXPECT_EQ(view->ImageIndex, 0);
    EXPECT_EQ(cache.Count(), 0);
    // The next picture, once the folder is usable, is number 1.
    cache.Clear();
    cache.SetTempDir(folder.path());
    cache.AddPicture(view.get());
    EXPECT_EQ(view->ImageIndex, 1);
}

TEST(PictureCache, MemoryModeKeepsPicturesWithinItsBudgetAndTheRestInAFile)
{
    QTemporaryDir folder;
    // Pictures of 3, 3, 3, 1 and 3 parts of a budget of 7.5: the third passes it and goes to
    // the file, the small fourth still fits in memory between two in the file, the fifth goes
    // to the file after the third.
    const int sides[] = {40, 40, 40, 20, 40};
    std::vector<QByteArray> files;
    for (int i = 0; i < 5; ++i)
        files.push_back(ImageBytes("BMP", QColor::fromHsv(i * 60, 255, 255), sides[i]));
    const qint64 budget = files[0].size() * 5 / 2;
    TrpPictureCache cache;
    cache.SetTempDir(folder.path());
    cache.SetMemoryBudget(budget);
    for (const QByteArray& file : files) {
        auto view = ViewWith("BMP", file);
        cache.AddPicture(view.get());
    }
    ASSERT_EQ(cache.Count(), 5);
    EXPECT_EQ(cache.MemoryBytes(), files[0].size() + files[1].size() + files[3].size());
    EXPECT_LE(cache.MemoryBytes(), budget);
    EXPECT_EQ(cache.TempFiles().size(), 1);
    for (int32_t number = 1; number <= 5; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(cache.PictureBytes(number), files[static_cast<size_t>(number - 1)]);
        TrpPictureView view;
        view.ImageIndex = number;
        cache.GetPicture(&view);
        EXPECT_EQ(view.Picture().Data(), files[static_cast<size_t>(number - 1)]);
    }
    // A prepared-report file's pictures are read in under the same budget.
    TrpXMLItem item;
    cache.SaveToXML(&item);
    TrpPictureCache again;
    again.SetTempDir(folder.path());
    again.SetMemoryBudget(budget);
    again.LoadFromXML(&item);
    EXPECT_EQ(again.MemoryBytes(), cache.MemoryBytes());
    for (int32_t number = 1; number <= 5; ++number)
        EXPECT_EQ(again.PictureBytes(number), files[static_cast<size_t>(number - 1)]) << number;
    cache.Clear();
    EXPECT_EQ(cache.MemoryBytes(), 0);
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("rpPic*")}, QDir::Files).size() == 1); // again's
}

// A picture the cache does not hold, written into a prepared-report file from the file it stands
// in: while that file is as it was, from there; once it changed, as its kind and length only where
// the user agreed to that, else the save is refused naming it. (Without a word it was written as
// its kind and length.)
TEST(PictureCache, APictureWhoseFileChangedIsLeftOutOnlyWhereAgreed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Рисунок.emf"));
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::ReadWrite));
    source.write(QByteArray(4096, 'x'));
    source.flush();
    TrpPictureView view;
    view.Picture().SetOmitted(QStringLiteral("EMF"), 4096, TrpPictureSource::InFile(source.handle(), 0, 4096, false));
    TrpPictureCache cache;
    cache.AddPicture(&view);
    TrpXMLItem item;
    cache.SaveToXML(&item, true, TrpChangedPictures::Refused);
    EXPECT_EQ(item.Items(0)->HeldLength(), 4096);
    source.write("more");
    source.flush();
    try {
        cache.SaveToXML(&item, true, TrpChangedPictures::Refused);
        ADD_FAILURE() << "written";
    } catch (const EComponentError& refused) {
        EXPECT_EQ(refused.Message(), "Отчёт не записан: эти рисунки длиннее, чем отчёт держит в памяти, а файлы, из которых "
                                     "они сохраняются, с тех пор изменились:\n№ 1: EMF, 4096 байт, файл «"
                                         + QFileInfo(path).canonicalFilePath().toStdString() + "»");
    }
    cache.SaveToXML(&item, true, TrpChangedPictures::KindAndLength);
    EXPECT_EQ(item.Items(0)->Text().toStdString(), "stream=\"\" kind=\"EMF\" omitted=\"4096\"");
}

TEST(PictureCache, StreamTextOfOddLengthDropsItsLastDigit)
{
    TrpXMLItem item;
    item.Add(QStringLiteral("item"))->SetText(QStringLiteral("stream=\"0aFf1\""));
    item.Add(QStringLiteral("whatever"))->SetText(QStringLiteral("stream=\"\""));
    TrpPictureCache cache;
    cache.LoadFromXML(&item);
    ASSERT_EQ(cache.Count(), 2);
    EXPECT_EQ(cache.PictureBytes(1), QByteArray::fromHex("0AFF"));
    EXPECT_EQ(cache.PictureBytes(2), QByteArray());
}

TEST(PictureCache, BadHexDigitIsRefusedAndTheCacheStays)
{
    TrpPictureCache cache;
    auto view = ViewWith("BMP", BmpBytes());
    cache.AddPicture(view.get());
    for (const char* text : {"0G", "12 4", "ABC-", "1g"}) {
        SCOPED_TRACE(text);
        TrpXMLItem item;
        item.Add(QStringLiteral("item"))->SetText(QStringLiteral("stream=\"00\""));
        item.Add(QStringLiteral("item"))->SetText(QStringLiteral("stream=\"") + QString::fromLatin1(text) + u'"');
        try {
            cache.LoadFromXML(&item);
            ADD_FAILURE() << "accepted";
        } catch (const EPictureNotDigits& error) {
            EXPECT_EQ(error.Message(), "Invalid hexadecimal text");
            EXPECT_EQ(error.Number(), 2);
        }
        ASSERT_EQ(cache.Count(), 1);
        EXPECT_EQ(cache.PictureBytes(1), BmpBytes());
    }
}

} // namespace
