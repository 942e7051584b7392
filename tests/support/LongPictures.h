#pragma once

// Report files holding a picture longer than a report keeps in memory, written and read here
// without the report model: the picture's digits put into a saved report file, and the picture
// a report file holds told by Python from the file's bytes.

#include "Subprocess.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace testsupport {

// The report file at `path` with the picture's "Data" (the first "Picture.PropData" of the file)
// replaced by one of `length` bytes of that kind (`start`, then zeros), written as the file holds
// it: hexadecimal digits of the property's name, its binary value's tag (10) and length, the
// kind's length and name, then the picture.
inline void PutLongPicture(const std::string& path, const QByteArray& kind, const QByteArray& start, qint64 length)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray saved = file.readAll();
    const QByteArray name = "Picture.PropData=\"";
    const qsizetype from = saved.indexOf(name) + name.size();
    ASSERT_GE(from, name.size());
    const qsizetype to = saved.indexOf('"', from);
    const qint64 value = 1 + kind.size() + length;
    QByteArray head = QByteArray("\x04" "Data" "\x0A", 6);
    for (int i = 0; i < 4; ++i)
        head.append(static_cast<char>(value >> (8 * i)));
    head.append(static_cast<char>(kind.size()));
    head.append(kind);
    head.append(start);
    ASSERT_TRUE(file.resize(from));
    ASSERT_TRUE(file.seek(from));
    file.write(head.toHex().toUpper());
    const QByteArray zeros(1 << 20, '0');
    for (qint64 left = 2 * (length - start.size()); left > 0; left -= zeros.size())
        ASSERT_EQ(file.write(zeros.constData(), std::min<qint64>(left, zeros.size())), std::min<qint64>(left, zeros.size()));
    file.write(saved.mid(to));
}

// What PutLongPicture puts: "<kind> <length> <SHA-256 of the picture's bytes>".
inline std::string LongPictureDigest(const QByteArray& kind, const QByteArray& start, qint64 length)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(start);
    const QByteArray zeros(1 << 20, '\0');
    for (qint64 left = length - start.size(); left > 0; left -= zeros.size())
        hash.addData(QByteArrayView(zeros).first(std::min<qint64>(left, zeros.size())));
    return kind.toStdString() + " " + std::to_string(length) + " " + hash.result().toHex().toStdString();
}

// The picture a file holds as Python reads it from the file's bytes: of a report file, the
// picture of its first "Picture.PropData", as "<kind> <length> <SHA-256 of its bytes>"; of a
// prepared report (`prepared`), the first picture of its picture cache, as "<length> <SHA-256>".
// A picture the file keeps the kind and length of only (of a prepared report: an empty "stream"
// with "kind" and "omitted"): "<kind> <length> kind and length only"; "none" when it holds none.
inline std::string PictureInFile(const std::string& path, bool prepared = false)
{
    static const char* const kScript = R"py(
import binascii, hashlib, mmap, re, sys
with open(sys.argv[1], 'rb') as f:
    m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    prepared = sys.argv[2] == 'prepared'
    key = b'<item stream="' if prepared else b'Picture.PropData="'
    at = m.find(key, m.find(b'<picturecache') if prepared else 0)
    if at < 0:
        print('none'); sys.exit(0)
    at += len(key)
    end = m.find(b'"', at)
    label = ''
    start = at
    size = (end - at) // 2
    if not prepared:
        head = bytes.fromhex(m[at:min(end, at + 1024)].decode())
        n = head[0]
        if head[1:1 + n] != b'Data' or head[1 + n] != 10:
            print('none'); sys.exit(0)
        length = int.from_bytes(head[2 + n:6 + n], 'little')
        k = head[6 + n]
        label = head[7 + n:7 + n + k].decode() + ' '
        start = at + 2 * (7 + n + k)
        size = length - 1 - k
        if end - start != 2 * size:
            print('none'); sys.exit(0)
        # Only its kind and length: eight bytes no picture starts with, then the length.
        if size == 16:
            mark = bytes.fromhex(m[start:end].decode())
            if mark[:8] == b'\0\0\0\0omit':
                print(label + str(int.from_bytes(mark[8:], 'little')), 'kind and length only'); sys.exit(0)
    if size == 0:
        if prepared:
            tag = m[end:m.find(b'>', end)].decode()
            kind = re.search(r'\skind="([^"]*)"', tag)
            omitted = re.search(r'\somitted="([0-9]+)"', tag)
            if kind and omitted:
                print(kind.group(1), omitted.group(1), 'kind and length only'); sys.exit(0)
        print('none'); sys.exit(0)
    # The digits straight from the file's bytes (a text made of them first took most of the
    # time); only digits broken by blanks, which the stricter reader refuses, go the long way.
    digest = hashlib.sha256()
    for pos in range(start, end, 1 << 24):
        digits = m[pos:min(end, pos + (1 << 24))]
        try:
            digest.update(binascii.unhexlify(digits))
        except binascii.Error:
            digest.update(bytes.fromhex(digits.decode()))
    print(label + str(size), digest.hexdigest())
)py";
    std::string output;
    const int status = RunCommand("/usr/bin/python3 - '" + path + "' " + (prepared ? "prepared" : "report") + " <<'EOF'\n" +
                                      std::string(kScript) + "\nEOF\n",
                                  output);
    EXPECT_EQ(status, 0) << output;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// Writes the file at `path` over in place as a tool that puts the time back does: the byte at
// `offset` (by default halfway through, one of a long picture's zeros: a '0' digit of a report
// file's, a zero byte of a picture file's) one more, the file's size and modification time as
// they were. Only its bytes tell that it changed.
inline void RewriteKeepingSizeAndTime(const std::string& path, qint64 offset = -1)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0) << path;
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path;
        const qint64 at = offset >= 0 ? offset : file.size() / 2;
        char byte = 0;
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.read(&byte, 1), 1);
        if (offset < 0) {
            ASSERT_TRUE(byte == '0' || byte == '\0') << "not a picture's zero at " << at << " of " << path;
        }
        byte = static_cast<char>(byte + 1);
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(&byte, 1), 1);
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// An output that takes its time: once the bytes written to it pass `after`, it runs `meanwhile`
// (another program writing to a file the save reads), then takes the rest as before. It keeps
// nothing, only counts.
class SlowOutput : public QIODevice {
public:
    SlowOutput(qint64 after, std::function<void()> meanwhile) : after_(after), meanwhile_(std::move(meanwhile))
    {
        open(QIODevice::WriteOnly);
    }
    qint64 Written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        written_ += length;
        if (written_ > after_ && meanwhile_)
            std::exchange(meanwhile_, nullptr)();
        return length;
    }

private:
    qint64 written_ = 0;
    qint64 after_;
    std::function<void()> meanwhile_;
};

// A file read as a load reads it, which another program writes to once the load has read
// `after` of its bytes: `change` runs then, once, and the load reads on from the file as it now
// is. (A load takes a file through its QFile, as this one is.)
class FileChangedWhileRead : public QFile {
public:
    FileChangedWhileRead(const QString& name, qint64 after, std::function<void()> change)
        : QFile(name), after_(after), change_(std::move(change))
    {
    }
    bool Changed() const { return change_ == nullptr; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (change_ && read_ + maxSize > after_) {
            const qint64 got = QFile::readData(data, std::max<qint64>(0, after_ - read_));
            if (got < 0)
                return got;
            read_ += got;
            std::exchange(change_, nullptr)();
            return got;
        }
        const qint64 got = QFile::readData(data, maxSize);
        read_ += std::max<qint64>(got, 0);
        return got;
    }

private:
    qint64 read_ = 0;
    qint64 after_;
    std::function<void()> change_;
};

} // namespace testsupport
