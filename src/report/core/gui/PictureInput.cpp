#include "PictureInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

qint64 PictureInputCursor::Read(char* out, qint64 count) noexcept
{
    qint64 done = 0;
    while (done < count) {
        const QByteArrayView rest = Rest();
        if (rest.isEmpty())
            break;
        const qint64 piece = std::min<qint64>(count - done, rest.size());
        if (out != nullptr)
            std::memcpy(out + done, rest.data(), size_t(piece));
        Consume(piece);
        done += piece;
    }
    return done;
}

QByteArrayView PictureInputCursor::Rest() noexcept
{
    while (at_ >= block_.size()) {
        block_ = input_.Next();
        at_ = 0;
        if (block_.isEmpty())
            return {};
    }
    return block_.sliced(at_);
}

void PictureInputCursor::Consume(qint64 count) noexcept
{
    at_ += count;
    position_ += count;
}

AveragedRows::AveragedRows(QSize full, QSize size, bool alpha)
    : full_(full), size_(size.boundedTo(full)), alpha_(alpha), same_(size_ == full)
{
    if (full_.isEmpty() || size_.isEmpty())
        return;
    image_ = QImage(size_, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image_.isNull() || same_)
        return;
    // Column x of the picture spans [x w, (x + 1) w) and column c of the result [c W, (c + 1) W),
    // in units of 1 / (W w) of the picture's width W and the result's w: whole numbers.
    const auto width = uint64_t(full_.width());
    const auto to = uint64_t(size_.width());
    columnTo_.resize(size_t(full_.width()));
    columnIn_.resize(size_t(full_.width()));
    for (uint64_t x = 0; x < width; ++x) {
        const uint64_t from = x * to;
        const uint64_t column = from / width;
        columnTo_[x] = int(column);
        columnIn_[x] = uint32_t(std::min((column + 1) * width, from + to) - from);
    }
    line_.assign(size_t(size_.width()) * 4, 0);
    for (Open& open : open_)
        open.Sums.assign(size_t(size_.width()) * 4, 0);
}

void AveragedRows::AddRow(int y, const QRgb* row)
{
    if (image_.isNull() || y < 0 || y >= full_.height())
        return;
    if (same_) {
        std::memcpy(image_.scanLine(y), row, size_t(full_.width()) * sizeof(QRgb));
        return;
    }
    // Across: each pixel into the result's columns it lies in, by how much.
    std::fill(line_.begin(), line_.end(), 0);
    const int width = full_.width();
    const int last = size_.width() - 1;
    const uint32_t whole = uint32_t(size_.width());
    for (int x = 0; x < width; ++x) {
        const QRgb pixel = row[x];
        const uint64_t a = alpha_ ? qAlpha(pixel) : 1;
        const uint64_t values[4] = {a, qRed(pixel) * a, qGreen(pixel) * a, qBlue(pixel) * a};
        const int column = columnTo_[size_t(x)];
        const uint64_t in = columnIn_[size_t(x)];
        uint64_t* at = line_.data() + size_t(column) * 4;
        for (int c = 0; c < 4; ++c)
            at[c] += values[c] * in;
        if (in < whole && column < last) {
            const uint64_t rest = whole - in;
            for (int c = 0; c < 4; ++c)
                at[4 + c] += values[c] * rest;
        }
    }
    // Down: the row into the result's rows it lies in, the same way.
    const auto height = uint64_t(full_.height());
    const auto to = uint64_t(size_.height());
    const uint64_t from = uint64_t(y) * to;
    const uint64_t target = from / height;
    const uint64_t in = std::min((target + 1) * height, from + to) - from;
    AddTo(int(target), in);
    if (in < to && int(target) + 1 < size_.height())
        AddTo(int(target) + 1, to - in);
}

void AveragedRows::AddTo(int row, uint64_t weight)
{
    Open* open = nullptr;
    for (Open& candidate : open_) {
        if (candidate.Row == row)
            open = &candidate;
    }
    if (open == nullptr) {
        for (Open& candidate : open_) {
            if (candidate.Row < 0) {
                open = &candidate;
                break;
            }
        }
    }
    if (open == nullptr) {
        // Rows come in order: the one farther from this is whole.
        open = std::abs(open_[0].Row - row) > std::abs(open_[1].Row - row) ? &open_[0] : &open_[1];
        Flush(*open);
    }
    open->Row = row;
    open->Weight += weight;
    uint64_t* sums = open->Sums.data();
    const size_t count = line_.size();
    for (size_t i = 0; i < count; ++i)
        sums[i] += line_[i] * weight;
    if (open->Weight >= uint64_t(full_.height()))
        Flush(*open);
}

void AveragedRows::Flush(Open& open)
{
    if (open.Row < 0)
        return;
    auto* out = reinterpret_cast<QRgb*>(image_.scanLine(open.Row));
    // Each pixel of the result holds W x H of the picture's units of weight, times its alpha. The
    // sums stay below 2^53 (kMaxReadPicturePixels pixels of 255 x 255 at most): exact in a double,
    // whose multiplication by a reciprocal costs a small part of a division.
    const double whole = double(uint64_t(full_.width()) * uint64_t(full_.height()));
    const double perWhole = 1.0 / whole;
    const auto level = [](double value) { return std::min(255, int(value + 0.5)); };
    for (int x = 0; x < size_.width(); ++x) {
        uint64_t* at = open.Sums.data() + size_t(x) * 4;
        const uint64_t alpha = at[0];
        if (!alpha_) {
            out[x] = qRgb(level(double(at[1]) * perWhole), level(double(at[2]) * perWhole), level(double(at[3]) * perWhole));
        } else if (alpha == 0) {
            out[x] = 0;
        } else {
            const double perAlpha = 1.0 / double(alpha);
            out[x] = qRgba(level(double(at[1]) * perAlpha), level(double(at[2]) * perAlpha), level(double(at[3]) * perAlpha),
                           level(double(alpha) * perWhole));
        }
        at[0] = at[1] = at[2] = at[3] = 0;
    }
    open.Row = -1;
    open.Weight = 0;
}

QImage AveragedRows::Take()
{
    for (Open& open : open_)
        Flush(open);
    return std::exchange(image_, QImage());
}

QSize DecodedSizeFor(QSize full, QSize needed, qint64 maxPixels)
{
    if (full.isEmpty())
        return QSize();
    QSize size = full;
    if (needed.isValid() && needed.width() > 0 && needed.height() > 0)
        size = needed.boundedTo(full);
    if (maxPixels > 0 && qint64{size.width()} * size.height() > maxPixels) {
        const double shrink = std::sqrt(double(maxPixels) / (double(size.width()) * double(size.height())));
        size = QSize(std::max(1, int(size.width() * shrink)), std::max(1, int(size.height() * shrink)));
    }
    return size;
}
