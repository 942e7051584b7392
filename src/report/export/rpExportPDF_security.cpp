// PDF protection: the standard security handler, revision 3, with a 128-bit RC4 key. The
// owner and user entries, the permission value and the file key are computed at Start; every
// stream and string of the document is encrypted with the key of the object holding it.

#include "rpExportPDF.h"

#include "rpRC4.h"
#include "rpmd5.h"

#include "report/model/rpClass_report.h"
#include "report/model/rpRes.h"

#include <QRandomGenerator>

#include <cstring>

namespace {

// The password padding of the standard security handler.
constexpr uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                  0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                  0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// PDFDocEncoding's characters outside ASCII and Latin-1: codes 0x18..0x1F and 0x80..0xA0.
constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

// Copies at most 32 bytes of the password and fills the rest from the start of kPadding, so the
// result is always 32 bytes. A 5-byte password takes the first 27 padding bytes; a 40-byte one is
// cut to its first 32 and takes none.
std::array<uint8_t, 32> Padded(const QByteArray& password)
{
    std::array<uint8_t, 32> result{};
    const size_t n = std::min<size_t>(32, static_cast<size_t>(password.size()));
    std::memcpy(result.data(), password.constData(), n);
    std::memcpy(result.data() + n, kPadding, 32 - n);
    return result;
}

// One RC4 pass, in place over data. Each call builds a fresh TrpRC4, so every call starts the key
// stream from its beginning.
void RC4(const uint8_t* key, int keyLength, uint8_t* data, size_t length)
{
    TrpRC4 rc4;
    rc4.Start(key, keyLength);
    rc4.Crypt(data, data, length);
}

// The 19 further passes of revision 3, each under the key with every byte XORed with i.
void Rounds(const uint8_t* key, uint8_t* data, size_t length)
{
    // Each pass works on the output of the pass before it. The pass under the unaltered key is
    // made by the caller before this, as ComputeSecurityKeys does for both O and U.
    for (int i = 1; i <= 19; ++i) {
        uint8_t k[16];
        for (int j = 0; j < 16; ++j)
            k[j] = static_cast<uint8_t>(key[j] ^ i);
        RC4(k, 16, data, length);
    }
}

// Makes 50 further MD5 passes, each over the 16 bytes the last one produced, written back into the
// same buffer.
void Rehash50(uint8_t* digest)
{
    for (int i = 0; i < 50; ++i)
        MD5Buffer(digest, 16, digest);
}

} // namespace

// Maps each UTF-16 unit to one PDFDocEncoding byte: first the codes that stay as they are (tab,
// LF, CR, printable ASCII, 0xA1..0xFF except the soft hyphen), then the two tables. It stops with
// nullopt at the first character that has no byte, naming it in bad when bad is given. For
// example, "a•" gives 0x61 and then 0x80, since kHigh[0] is U+2022.
std::optional<QByteArray> TrpPDFExport::PDFDocBytes(const QString& text, QString* bad)
{
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int code = -1;
        if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFF && c != 0xAD))
            code = c;
        for (int j = 0; code < 0 && j < 8; ++j)
            if (kLow[j] == c)
                code = 0x18 + j;
        // The zero entry is passed over, so no character, U+0000 included, is ever written as
        // 0x9F.
        for (int j = 0; code < 0 && j < 33; ++j)
            if (kHigh[j] != 0 && kHigh[j] == c)
                code = 0x80 + j;
        if (code < 0) {
            if (bad != nullptr) {
                // A character outside the basic plane is named whole.
                const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
                *bad = text.mid(i, pair ? 2 : 1);
            }
            return std::nullopt;
        }
        result += static_cast<char>(code);
    }
    return result;
}

// Throws a report error naming the first character that can't be written, so a bad password fails
// before Start opens any file.
void TrpPDFExport::CheckPassword(const QString& password)
{
    QString bad;
    if (!PDFDocBytes(password, &bad))
        throw EReportError(ResourceText(u"enPDFPasswordCharacter", {Variant(bad)}).toStdString());
}

void TrpPDFExport::CheckOwnerPassword(const QString& user, const QString& owner, TrpPDFEncBits flags)
{
    // An empty owner password is replaced in Start by a made one, and with all four permissions
    // granted there is nothing for an owner to hold back; neither case needs the check.
    if (owner.isEmpty() || (flags & 15u) == 15u)
        return;
    // A reader pads or cuts a password to 32 bytes: passwords alike in those are one.
    const QByteArray userBytes = PDFDocBytes(user).value_or(QByteArray()).left(32);
    const QByteArray ownerBytes = PDFDocBytes(owner).value_or(QByteArray()).left(32);
    // Equal bytes are refused, since the user password alone would then open the document with
    // every permission.
    if (userBytes == ownerBytes)
        throw EReportError(ResourceText(u"enPDFOwnerIsUser").toStdString());
}

// Each set flag bit n adds 4·2^n on top of -64, whose two's-complement form sets the bit of 64 and
// every bit above it. Print and copy (bits 0 and 2) give sum 5 and -64 + 20 = -44; all four give
// -4; none gives -64.
int32_t TrpPDFExport::PermissionValue(TrpPDFEncBits flags)
{
    int32_t sum = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (flags & (1u << bit))
            sum += 1 << bit;
    return -64 + 4 * sum;
}

void TrpPDFExport::SetProtectionFlags(TrpPDFEncBits flags)
{
    // Bits above the four are dropped and FEncBits is recomputed at once, so the /P value written
    // always follows the flags.
    ProtectionFlags = flags & 15u;
    FEncBits = PermissionValue(ProtectionFlags);
}

// Computes the revision 3 entries in three steps, each needing the one before. First the owner
// entry O. Then the file key, from the padded user password, O, the permission value and the file
// ID. Then the user entry U, under that key. An empty owner password is replaced by the user's.
TrpPDFExport::SecurityKeys TrpPDFExport::ComputeSecurityKeys(const QByteArray& user, const QByteArray& owner,
                                                             int32_t permissions, const QByteArray& fileId)
{
    SecurityKeys keys;
    const std::array<uint8_t, 32> paddedUser = Padded(user);
    const std::array<uint8_t, 32> paddedOwner = Padded(owner.isEmpty() ? user : owner);

    // The owner entry: the padded user password under the digest of the owner password.
    uint8_t ownerKey[16];
    MD5Buffer(paddedOwner.data(), 32, ownerKey);
    Rehash50(ownerKey);
    std::memcpy(keys.O.data(), paddedUser.data(), 32);
    RC4(ownerKey, 16, keys.O.data(), 32);
    Rounds(ownerKey, keys.O.data(), 32);

    // The file key.
    const QByteArray id = QByteArray::fromHex(fileId);
    TrpMD5 md5;
    md5.Update(paddedUser.data(), 32);
    md5.Update(keys.O.data(), 32);
    // The permission value enters the hash as four bytes, lowest first: -4 (0xFFFFFFFC) gives FC
    // FF FF FF.
    const uint32_t p = static_cast<uint32_t>(permissions);
    const uint8_t pBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                               static_cast<uint8_t>(p >> 24)};
    md5.Update(pBytes, 4);
    md5.Update(id.constData(), static_cast<size_t>(id.size()));
    md5.Finalize();
    std::memcpy(keys.Key.data(), md5.Digest().data(), 16);
    Rehash50(keys.Key.data());

    // The user entry.
    md5.Init();
    md5.Update(kPadding, 32);
    md5.Update(id.constData(), static_cast<size_t>(id.size()));
    md5.Finalize();
    // Only the first 16 bytes of U are computed; the other 16 stay zero.
    keys.U.fill(0);
    std::memcpy(keys.U.data(), md5.Digest().data(), 16);
    RC4(keys.Key.data(), 16, keys.U.data(), 16);
    Rounds(keys.Key.data(), keys.U.data(), 16);
    return keys;
}

// The per-object key is the MD5 of 21 bytes: the file key, the low three bytes of the object
// number (lowest first), and a generation of zero in two bytes. The whole 16-byte digest is the
// key. For example, object 1000 (0x3E8) appends E8 03 00 00 00.
std::array<uint8_t, 16> TrpPDFExport::ObjectKey(const std::array<uint8_t, 16>& fileKey, int number)
{
    uint8_t source[21];
    std::memcpy(source, fileKey.data(), 16);
    source[16] = static_cast<uint8_t>(number);
    source[17] = static_cast<uint8_t>(number >> 8);
    source[18] = static_cast<uint8_t>(number >> 16);
    source[19] = 0;
    source[20] = 0;
    std::array<uint8_t, 16> key{};
    MD5Buffer(source, 21, key.data());
    return key;
}

QString TrpPDFExport::RandomOwnerPassword()
{
    // 32 characters of 62, from the system's source of randomness: as long as a password counts.
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString password;
    // bounded(62) gives an index from 0 to 61, always a letter or digit of kCharacters, all of
    // them PDFDocEncoding bytes as they are.
    for (int i = 0; i < 32; ++i)
        password += QChar(kCharacters[QRandomGenerator::system()->bounded(62)]);
    return password;
}

// Start calls this after FFileID and FEncBits are set, and both enter the keys. CheckPassword has
// already refused a UserPassword with characters outside PDFDocEncoding.
void TrpPDFExport::PrepareSecurityKeys()
{
    const QByteArray user = PDFDocBytes(UserPassword).value_or(QByteArray());
    const QByteArray owner = PDFDocBytes(FOwnerPassword).value_or(QByteArray());
    const SecurityKeys keys = ComputeSecurityKeys(user, owner, FEncBits, FFileID);
    FOPass = keys.O;
    FUPass = keys.U;
    FEncKey = keys.Key;
}

// Backslash-escapes the three characters that have meaning in a literal string, and writes CR and
// LF as \r and \n. Every other byte, binary ones included, goes out as it is: "a(b" becomes
// "a\(b".
QByteArray TrpPDFExport::EscapeString(const QByteArray& bytes)
{
    QByteArray result;
    result.reserve(bytes.size() + 8);
    for (const char c : bytes) {
        switch (c) {
        case '(':
        case ')':
        case '\\':
            result += '\\';
            result += c;
            break;
        // Line ends inside a literal string would be read back as a single line feed.
        case '\r':
            result += "\\r";
            break;
        case '\n':
            result += "\\n";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// An unprotected document passes through unchanged. Otherwise the data is encrypted with RC4 under
// the object's key; RC4 keeps the length, so a stream's /Length is the same before and after.
QByteArray TrpPDFExport::Crypted(const QByteArray& data, int number) const
{
    if (!FProtection)
        return data;
    const std::array<uint8_t, 16> key = ObjectKey(FEncKey, number);
    QByteArray result = data;
    RC4(key.data(), 16, reinterpret_cast<uint8_t*>(result.data()), static_cast<size_t>(result.size()));
    return result;
}

// Encrypts first and escapes after, because a reader undoes the escapes before it decrypts.
// Escaping the plain text instead would change the cipher bytes.
QByteArray TrpPDFExport::CryptString(const QByteArray& text, int number) const
{
    return EscapeString(Crypted(text, number));
}

void TrpPDFExport::CryptStream(const QByteArray& source, QByteArray& target, int number) const
{
    target += Crypted(source, number);
}

// An unprotected document gets the hex string of TextString. A protected one gets the same
// UTF-16BE bytes behind their FEFF mark, encrypted under the object's key and written as an
// escaped literal string.
QByteArray TrpPDFExport::DocumentText(const QString& text, int number) const
{
    if (!FProtection)
        return TextString(text);
    QByteArray units = "\xFE\xFF";
    for (const QChar c : text) {
        units += static_cast<char>(c.unicode() >> 8);
        units += static_cast<char>(c.unicode() & 0xFF);
    }
    return '(' + CryptString(units, number) + ')';
}
