#pragma once

#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <utility>

class QPainter;
class TrpView;

// Receives the text a drawing paints, in drawing order: of a laid-out text, each line's
// characters as written (in their own order, whatever order shaping drew them in), cut only
// where the style changes, each piece with the device rectangle it covers and, where known, the
// device rectangle of each of its code units (the characters of one shaped cluster share the
// cluster's, a surrogate pair's halves the pair's; empty where only the whole is known), so
// that a phrase found in the text can be marked alone. Glyph runs carry no text of their own:
// the preview's search and the exports read this.
class ITrpTextSink {
public:
    virtual ~ITrpTextSink() = default;
    virtual void TextRun(const QString& text, const QRectF& deviceRect, std::span<const QRectF> characters) = 0;
};

// Why pictures could not be drawn. Such a picture is drawn as the placeholder with its reason
// written in it, and the message waits here for the window that painted it: the window tells
// the user once its painting is over, where it reports errors. A message box from inside
// painting would wait for a user in the middle of a paint event (a headless run never ends,
// and a person sees it over a blank page). Each message is handed out once.
class TrpPictureFaults {
public:
    void Add(const QString& message)
    {
        if (!known_.contains(message)) {
            known_.insert(message);
            new_ << message;
        }
    }
    bool HasNew() const { return !new_.isEmpty(); }
    // The messages added since the last call, none of them handed out before.
    QStringList TakeNew()
    {
        told_ += new_;
        return std::exchange(new_, {});
    }
    // Every message handed out so far, in order.
    const QStringList& Told() const { return told_; }

private:
    QStringList new_;
    QStringList told_;
    QSet<QString> known_; // new and told
};

// What a drawing needs beside painter, scales and offsets. Whether output goes to a printer
// comes from the caller, never from the paint device (a QPdfWriter reports none).
struct TrpDrawContext {
    bool Printing = false;
    double PrintScale = 1;
    ITrpTextSink* Sink = nullptr;
    TrpPictureFaults* PictureFaults = nullptr; // where a picture drawn as the placeholder says why
    // Paints on the painter, in the coordinates of the drawing, what the page shows under the
    // view (its background and the views before it); set where the device cannot read back
    // its pixels (paper), for a picture that combines what it draws with what lies under it.
    std::function<void(QPainter&, const TrpView&)> DrawUnder;
};
