// Resource documents: the built-in blocks and language files.

#include "rpRes.h"

#include "rpStreams.h"
#include "rpXML.h"

#include "report/core/Conversions.h"
#include "report/core/NumberText.h"

#include <QBuffer>
#include <QFile>

// Reading the queued blocks first keeps the order of additions: this document's texts override
// those of blocks queued before it.
void TrpResources::LoadFromStream(QIODevice& stream)
{
    ReadPendingBlocks();
    TrpXMLDocument document;
    document.LoadFromStream(stream);
    const TrpXMLItem* root = document.Root();
    if (root->Name() == u"Resources") {
        const QString codePage = root->Prop(u"CodePage");
        int64_t number = 0;
        // The code page must be a decimal number in the range 0..UINT32_MAX. Otherwise the code
        // raises before any StrRes is added, and codePage_ keeps its old value.
        if (!TextToInt64(codePage, number) || number < 0 || number > UINT32_MAX)
            RaiseInvalidInteger(codePage);
        codePage_ = static_cast<uint32_t>(number);
        for (int i = 0; i < root->Count(); ++i) {
            const TrpXMLItem* entry = root->Items(i);
            if (entry->Name() != u"StrRes")
                continue;
            QString text = UnescapeXMLText(entry->Prop(u"Text"));
            // Old documents hold UTF-8 bytes as 8-bit characters, so the text is turned back into
            // bytes and decoded as UTF-8.
            if (document.OldVersion())
                text = QString::fromUtf8(StringToAnsi(text));
            AddW(entry->Prop(u"Name"), text);
        }
    }
    // Runs even when the root is not "Resources" and nothing was added.
    UpdateSCResources();
}

void TrpResources::AddXML(QByteArrayView document)
{
    // The bytes are copied so that the QBuffer has its own QByteArray to read from.
    QByteArray bytes = document.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
}

void TrpResources::LoadFromFile(const QString& fileName)
{
    // The existence check keeps a missing language file silent, while other open failures raise
    // through ReadFileWith.
    if (!QFile::exists(fileName))
        return;
    ReadFileWith(fileName, [this](QIODevice& file) { LoadFromStream(file); }, kMaxResourceFileBytes);
}
