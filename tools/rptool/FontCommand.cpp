/*
 * Implements the ttf-subset command. It reads a font file up to the largest font size taken and
 * picks one face of the collection by --index. It maps each character of the given text (the
 * second operand itself, not a file) to a glyph through that face's cmap, and writes the packed
 * subset to the output path. The three steps run in turn, each in its own try block: a read
 * failure exits with kExitFailure, while a font fault or a write failure exits with kExitRefused.
 * Warnings gathered while packing go to stderr.
 */
#include "FontCommand.h"
#include "CommandArguments.h"

#include "platform/Format.h"
#include "report/export/ExportTexts.h"
#include "report/export/rpTrueTypeCollection.h"
#include "report/model/rpStreams.h"

#include <QFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Holds the three operands (font file, text whose characters are kept, output file) and the face
// index, which stays 0 unless --index is given.
struct Arguments {
    QString font;
    QString text;
    QString out;
    int32_t index = 0;
};

} // namespace

int RunTtfSubset(const QStringList& arguments)
{
    Arguments given;
    // --index accepts 0 to INT32_MAX; an index past the faces in the file can only be found after
    // loading, at the check below.
    const daxcli::Option options[] = {daxcli::Number("--index", 0, INT32_MAX, given.index)};
    QStringList files;
    // Exactly three operands are required, since minimum and maximum are both 3; any early exit
    // code from the parser is returned unchanged.
    if (const auto ended = ReadArguments("ttf-subset", arguments, options, files, 3, 3))
        return *ended;
    given.font = files[0];
    given.text = files[1];
    given.out = files[2];

    // A regular file of at most the largest font taken (a pipe or a device is refused at once).
    QByteArray bytes;
    try {
        const auto limit = static_cast<qint64>(TrueTypeCollection::kMaxFontFileSize);
        const std::unique_ptr<QFile> file = OpenFileForReading(given.font, limit);
        bytes = ReadRemainingBytes(*file, limit);
    } catch (const platform::Exception& failure) {
        PrintFailure(QString::fromStdString(failure.Message()));
        return kExitFailure;
    }

    std::vector<uint8_t> subset;
    try {
        TrueTypeCollection collection;
        collection.Initialize(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                       static_cast<size_t>(bytes.size())));
        auto& faces = collection.GetFontCollection();
        // The index is checked against the face count before faces is indexed; for example,
        // --index 2 on a file of two faces throws, with the index and the count in its text.
        if (static_cast<size_t>(given.index) >= faces.size())
            throw ETrueTypeFont(platform::Format(exporttexts::kFaceIndexOutOfRangeFormat, given.index,
                                                 static_cast<int>(faces.size())));
        TrueTypeFont& face = *faces[static_cast<size_t>(given.index)];
        // The face is prepared, skipping the collection's SkippedTables, before its cmap_table is
        // used for the glyph lookups below.
        face.PrepareFont(TrueTypeCollection::SkippedTables());
        std::vector<int> glyphs;
        // Each UCS-4 code point of the text adds one glyph id, so a repeated character adds the
        // same id again; PackFont receives the list exactly as built.
        for (const char32_t character : given.text.toUcs4())
            glyphs.push_back(face.cmap_table->GlyphOf(character));
        subset = collection.PackFont(given.index, glyphs);
        for (const std::string& warning : collection.Warnings())
            PrintLine(stderr, warning);
    } catch (const platform::Exception& refused) {
        // The font's own fault, said with the file it is in.
        PrintFailure(given.font + QStringLiteral(": ") + QString::fromStdString(refused.Message()));
        return kExitRefused;
    }

    try {
        SaveFileAtomically(given.out, [&](QIODevice& out) {
            WriteAllBytes(out, QByteArrayView(reinterpret_cast<const char*>(subset.data()), static_cast<qsizetype>(subset.size())));
        });
    } catch (const platform::Exception& refused) {
        // The system would not let the file be written: said with its name and reason.
        PrintFailure(QString::fromStdString(refused.Message()));
        return kExitRefused;
    }
    return kExitDone;
}
