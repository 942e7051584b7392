// The two converters, apart from the checks: libwmf's headers define macros that would
// clash with ordinary names.

#include "Metafile_convert.h"

#include "MetafileDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

// Runs emf2svg over the whole copy into a buffer it allocates; the SVG is kept only when emf2svg
// returns nonzero, gives a non-null buffer, and its length is from 1 up to kMaxMetafileSvgBytes,
// so one byte past that bound gives an empty result.
QByteArray ConvertEmfToSvg(QByteArray& copy)
{
    generatorOptions options{};
    // A writable array, because the option takes a non-const pointer; it outlives the emf2svg call
    // that reads it.
    char nameSpace[] = "";
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    char* out = nullptr;
    size_t length = 0;
    const int done = emf2svg(copy.data(), static_cast<size_t>(copy.size()), &out, &length, &options);
    QByteArray svg;
    if (done != 0 && out != nullptr && length > 0 && length <= static_cast<size_t>(kMaxMetafileSvgBytes))
        svg = QByteArray(out, static_cast<qsizetype>(length));
    // Freed on every path, whether the bytes were refused or accepted: the QByteArray above holds
    // its own copy, and freeing a null pointer does nothing.
    std::free(out);
    return svg;
}

namespace {

// libwmf measures text with the 35 standard PostScript fonts, which it looks for as Type 1
// files of their own; here they are the metric-compatible Liberation faces the report text
// uses (DejaVu for the symbol fonts), so a Windows metafile with text converts.
char kLiberation[] = "/usr/share/fonts/truetype/liberation2";
char kDejaVu[] = "/usr/share/fonts/truetype/dejavu";
// Writable arrays because the option takes plain char pointers; the null entry ends the list.
char* kFontDirs[] = {kLiberation, kDejaVu, nullptr};

// Builds the font table on the first call and hands back the same cached array after that. There
// are eight families of four styles each, 32 entries, plus three single faces, 35 in all, and then
// a closing null entry.
wmfMapping* PostScriptFonts()
{
    struct Face {
        const char* family; // the PostScript family with its style suffix separator
        const char* file;   // the file stem; "-Regular" etc. are added
        const char* regular;
        const char* bold;
        const char* italic;
        const char* boldItalic;
    };
    static const Face faces[] = {
        {"Times", "LiberationSerif", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
        {"Helvetica", "LiberationSans", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"Helvetica-Narrow", "LiberationSans", "Helvetica-Narrow", "Helvetica-Narrow-Bold", "Helvetica-Narrow-Oblique",
         "Helvetica-Narrow-BoldOblique"},
        {"Courier", "LiberationMono", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
        {"AvantGarde", "LiberationSans", "AvantGarde-Book", "AvantGarde-Demi", "AvantGarde-BookOblique",
         "AvantGarde-DemiOblique"},
        {"Bookman", "LiberationSerif", "Bookman-Light", "Bookman-Demi", "Bookman-LightItalic", "Bookman-DemiItalic"},
        {"NewCenturySchlbk", "LiberationSerif", "NewCenturySchlbk-Roman", "NewCenturySchlbk-Bold",
         "NewCenturySchlbk-Italic", "NewCenturySchlbk-BoldItalic"},
        {"Palatino", "LiberationSerif", "Palatino-Roman", "Palatino-Bold", "Palatino-Italic", "Palatino-BoldItalic"},
    };
    static std::vector<std::string> texts;
    static std::vector<wmfMapping> map;
    // Already built: the same pointer as on the first call.
    if (!map.empty())
        return map.data();
    const auto add = [](const std::string& name, const std::string& file) {
        texts.push_back(name);
        texts.push_back(file);
    };
    for (const Face& face : faces) {
        const std::string stem = face.file;
        // For example, Times gives "Times-Roman" to "LiberationSerif-Regular.ttf" and "Times-Bold"
        // to "LiberationSerif-Bold.ttf".
        add(face.regular, stem + "-Regular.ttf");
        add(face.bold, stem + "-Bold.ttf");
        add(face.italic, stem + "-Italic.ttf");
        add(face.boldItalic, stem + "-BoldItalic.ttf");
    }
    add("Symbol", "DejaVuSans.ttf");
    add("ZapfDingbats", "DejaVuSans.ttf");
    add("ZapfChancery-MediumItalic", "LiberationSerif-Italic.ttf");
    // Pointers are taken only once texts is complete. Any later push_back could move the strings
    // and leave the table's pointers dangling.
    for (size_t i = 0; i < texts.size(); i += 2)
        map.push_back(wmfMapping{texts[i].data(), texts[i + 1].data(), FT_ENCODING_NONE});
    // The all-null entry marks the end of the table.
    map.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});
    return map.data();
}

} // namespace

// The steps run in order: create the API with the SVG device, open the copy from memory, scan for
// the bounding box, then play into an output stream and take its buffer.
QByteArray ConvertWmfToSvg(QByteArray& copy)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    options.fontdirs = kFontDirs;
    options.font.ps = PostScriptFonts();
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG |
                                WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;
    // Creation can fail yet still leave an API behind, so it is destroyed before giving up.
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api != nullptr)
            wmf_api_destroy(api);
        return QByteArray();
    }
    QByteArray svg;
    wmfD_Rect box{};
    // The scan's bounding box is handed to both the device and the play step, so the two use the
    // same bounds.
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) == wmf_E_None &&
        wmf_scan(api, 0, &box) == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        // The stream collects the SVG. Destroying it below hands back the buffer and its length.
        device->out = wmf_stream_create(api, nullptr);
        char description[] = "";
        device->Description = description;
        device->bbox = box;
        unsigned int width = 0;
        unsigned int height = 0;
        wmf_display_size(api, &width, &height, 96, 96);
        // A zero display size becomes 1, so the device never gets a zero width or height.
        device->width = std::max(1u, width);
        device->height = std::max(1u, height);
        device->flags |= WMF_SVG_INLINE_IMAGES;
        // Without a stream nothing is played, and the result counts as a device error, so no SVG
        // is kept.
        const wmf_error_t played = device->out != nullptr ? wmf_play(api, 0, &box) : wmf_E_DeviceError;
        char* buffer = nullptr;
        unsigned long length = 0;
        // The stream is destroyed whenever it was created, even after a failed play, so its buffer
        // is always freed below.
        if (device->out != nullptr)
            wmf_stream_destroy(api, device->out, &buffer, &length);
        if (played == wmf_E_None && buffer != nullptr && length > 0 && length <= static_cast<unsigned long>(kMaxMetafileSvgBytes))
            svg = QByteArray(buffer, static_cast<qsizetype>(length));
        if (buffer != nullptr)
            wmf_free(api, buffer);
    }
    // Reached on every path once creation succeeded.
    wmf_api_destroy(api);
    return svg;
}

