// How the views take their data while a report prints: tags and links with expressions,
// memo texts from fields and expressions with their display formats, check boxes from fields
// and expressions, pictures from files and blob fields; and the memo split across pages.

#include "rpChBox.h"
#include "rpClass_datasets.h"
#include "rpClass_expressions.h"
#include "rpClass_memo.h"
#include "rpClass_report.h"
#include "rpExpressionEvaluator.h"
#include "rpGraphicUtils.h"
#include "rpLinkedPictures.h"
#include "rpPictureSource.h"
#include "rpRes.h"

#include "platform/Exceptions.h"
#include "report/core/Formats.h"
#include "report/core/InputFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <mutex>

namespace {

const FormatSettings& SettingsOf(const ITrpExpressionEvaluator* evaluator)
{
    static const FormatSettings defaults = FormatSettings::C();
    return evaluator != nullptr ? evaluator->Settings() : defaults;
}

// The open and close delimiters of a memo's "open,close" setting.
std::pair<QString, QString> SplitDelimiters(const QString& delimiters)
{
    const qsizetype comma = delimiters.indexOf(u',');
    if (comma < 0)
        return {delimiters, QString()};
    return {delimiters.left(comma), delimiters.mid(comma + 1)};
}

} // namespace

// --- TrpView

ITrpExpressionEvaluator* TrpView::Evaluator() const
{
    const TrpComponent* report = Report();
    return report != nullptr ? report->ExpressionEvaluator() : nullptr;
}

QString TrpView::ExpandExpressions(const QString& text) const
{
    ITrpExpressionEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr || !text.contains(u'['))
        return text;
    const FormatSettings& settings = evaluator->Settings();
    return ExpandBracketedExpressions(text, u"[", u"]", [&](const QString& expression) {
        return evaluator->Calc(expression).ToString(settings);
    });
}

void TrpView::BeforePrint()
{
    TrpReportComponent::BeforePrint();
    TempTag = TagStr;
    TempURL = URL;
    if (ITrpExpressionEvaluator* evaluator = Evaluator())
        evaluator->SetSelfValue(this);
}

void TrpView::GetData()
{
    TagStr = ExpandExpressions(TagStr);
    URL = ExpandExpressions(URL);
}

void TrpView::AfterPrint()
{
    TrpReportComponent::AfterPrint();
    TagStr = TempTag;
    URL = TempURL;
}

// --- TrpCustomMemoView

void TrpCustomMemoView::BeforePrint()
{
    TrpView::BeforePrint();
    // The lines themselves are kept (they share their characters), not a copy of the text.
    if (!IsDataField())
        tempMemo_.Assign(Memo());
}

void TrpCustomMemoView::AfterPrint()
{
    if (!IsDataField()) {
        Memo().Swap(tempMemo_);
        tempMemo_.Clear();
    }
    TrpView::AfterPrint();
}

QString TrpCustomMemoView::FormatData(const Variant& value, const TrpFormat* format) const
{
    if (value.IsNull())
        return QString();
    const TrpFormat& used = format != nullptr ? *format : DisplayFormat();
    const FormatSettings& settings = SettingsOf(Evaluator());
    try {
        switch (used.Kind) {
        case fkNumeric:
            return FormatNumericValue(value, used.FormatStr, used.DecimalSeparator, used.ThousandSeparator, settings);
        case fkDateTime:
            return FormatDateTime(used.FormatStr, value.ToDouble(settings), settings);
        case fkBoolean:
            return FormatBooleanValue(value, used.FormatStr, settings);
        case fkText:
            break;
        }
        return value.ToString(settings);
    } catch (const platform::Exception&) {
        // A format that does not suit the value prints the value as it is.
    }
    try {
        return value.ToString(settings);
    } catch (const platform::Exception&) {
        return QString();
    }
}

QString TrpCustomMemoView::ExpressionText(const QString& expression)
{
    const TrpExpressionFormat split = SplitExpressionFormat(expression);
    const QString macro = MacroOfExpression(split.Expression);
    if (!macro.isEmpty())
        return macro;
    ITrpExpressionEvaluator* evaluator = Evaluator();
    if (evaluator == nullptr)
        return QString();
    Value = evaluator->Calc(split.Expression);
    if (HideZeros && IsZeroValue(Value, evaluator->Settings()))
        return QString();
    if (!split.HasFormat)
        return FormatData(Value);
    TrpFormat format;
    switch (split.KindLetter.toUpper().unicode()) {
    case u'N':
        format.Kind = fkNumeric;
        break;
    case u'D':
    case u'T':
        format.Kind = fkDateTime;
        break;
    case u'B':
        format.Kind = fkBoolean;
        break;
    default:
        format.Kind = fkText;
        break;
    }
    format.FormatStr = split.FormatStr;
    format.DecimalSeparator = split.DecimalSeparator;
    return FormatData(Value, &format);
}

void TrpCustomMemoView::GetData()
{
    TrpView::GetData();
    ITrpExpressionEvaluator* evaluator = Evaluator();
    if (IsDataField()) {
        TrpDataSet* dataSet = DataSet();
        if (dataSet->IsBlobField(DataField)) {
            dataSet->AssignBlobTo(DataField, Memo());
        } else {
            Value = dataSet->GetValue(DataField);
            QString text = DisplayFormat().Kind != fkText ? FormatData(Value) : dataSet->GetDisplayText(DataField);
            if (HideZeros && IsZeroValue(Value, SettingsOf(evaluator)))
                text.clear();
            SetText(text);
        }
    } else if (AllowExpressions) {
        const auto [open, close] = SplitDelimiters(ExpressionDelimiters);
        if (!open.isEmpty() && Memo().Contains(open)) {
            SetText(ExpandBracketedExpressions(Text(), open, close,
                                               [this](const QString& expression) { return ExpressionText(expression); }));
        }
    }
    if (evaluator != nullptr)
        evaluator->SetLocalValue(Value);
    Highlight().Active = false;
    if (!Highlight().Condition.trimmed().isEmpty() && evaluator != nullptr)
        Highlight().Active = evaluator->Calc(Highlight().Condition).ToBoolean(evaluator->Settings());
    if (SuppressRepeated) {
        const QString text = Text();
        if (LastValue.IsString() && LastValue.AsString() == text)
            SetText(QString());
        else
            LastValue = Variant(text);
    }
    if (TrpCustomMemoView* target = FlowTo()) {
        InitPart();
        DrawPart();
        target->SetText(partMemo_);
        target->AllowExpressions = false;
    }
}

void TrpCustomMemoView::ExtractMacros()
{
    if (!AllowExpressions || !Memo().Contains(u"["))
        return;
    const QString text = Text();
    QString copyName;
    if (auto* report = dynamic_cast<TrpReport*>(Report())) {
        const Variant name = report->Variables().GetValue(QStringLiteral("CopyName"));
        if (!name.IsNull()) {
            try {
                copyName = name.ToString(SettingsOf(Evaluator())) + QString::number(CopyNo);
            } catch (const platform::Exception&) {
                copyName.clear();
            }
        }
    }
    bool replaced = false;
    const QString result = ReplaceMacros(text, TotalPages, copyName, replaced);
    if (replaced)
        SetText(result);
}

QString TrpCustomMemoView::GetComponentText() const
{
    return AllowExpressions ? ReplaceTotalPagesField(Text(), TotalPages) : Text();
}

QString TrpCustomMemoView::WrapText(bool wrapWords)
{
    TrpDrawText& renderer = Renderer();
    std::lock_guard lock(renderer.Mutex());
    if (!wrapWords)
        return TrpDrawText::DeleteTags(Text());
    LayOutAtScaleOne(renderer, false);
    return renderer.WrappedText();
}

void TrpCustomMemoView::InitPart()
{
    // The parts take the text up to kMaxMemoTextLength characters (a surrogate pair one, a line
    // break none, an empty line one); what follows is left out, and said.
    bool cut = false;
    partMemo_ = Memo().Text(kMaxMemoTextLength, cut);
    if (cut)
        TellTextCut();
    FirstParaBreak = false;
    LastParaBreak = false;
}

// --- TrpCheckBoxView

void TrpCheckBoxView::GetData()
{
    TrpView::GetData();
    ITrpExpressionEvaluator* evaluator = Evaluator();
    const FormatSettings& settings = SettingsOf(evaluator);
    if (IsDataField()) {
        const Variant value = DataSet()->GetValue(DataField);
        Checked = !value.IsNull() && value.ToBoolean(settings);
    } else if (!Expression.isEmpty() && evaluator != nullptr) {
        Checked = evaluator->Calc(Expression).ToBoolean(settings);
    }
}

// --- TrpPictureView

uint32_t TrpPictureView::LoadPictureFromStream(QIODevice& stream, bool resetStreamPos)
{
    const qint64 start = resetStreamPos ? 0 : stream.pos();
    const qint64 size = stream.size();
    stream.seek(start);
    if (size - start > 7) {
        const QByteArray header = stream.read(kPictureBlobHeaderSize);
        if (!IsPictureBlobHeader(header, size))
            stream.seek(start);
    }
    const qint64 remaining = size - stream.pos();
    // A picture longer than is drawn is still kept (a prepared report's or a blob's): it stands
    // as the placeholder with its reason and is saved again as it came. One longer than a report
    // holds stands as the same placeholder, without its bytes.
    if (remaining > kMaxHeldPictureBytes) {
        const QString kind = SniffPictureKind(stream.peek(kSniffedPictureBytes));
        if (kind.isEmpty()) {
            picture_.Clear();
            return kPictureNotRecognised;
        }
        picture_.SetOmitted(kind, remaining);
        return 0;
    }
    QString kind;
    QByteArray bytes;
    if (remaining > 0) {
        // Bytes in memory read whole (a prepared report's picture cache, a blob) are taken as
        // they are, shared rather than copied.
        const auto* buffer = qobject_cast<const QBuffer*>(&stream);
        if (buffer != nullptr && stream.pos() == 0 && remaining == buffer->data().size()) {
            bytes = buffer->data();
            stream.seek(size);
        } else {
            bytes = stream.read(remaining);
        }
        kind = SniffPictureKind(bytes);
    }
    if (kind.isEmpty()) {
        picture_.Clear();
        return kPictureNotRecognised;
    }
    picture_.SetData(kind, bytes);
    return 0;
}

void TrpPictureView::GetData()
{
    TrpView::GetData();
    if (!FileLink.isEmpty()) {
        const QString fileName = ExpandExpressions(FileLink);
        // A list of many rows linking one file reads it once: a later row that names it again,
        // unchanged, keeps the picture read for the first (and the picture cache the one copy).
        platform::FileStamp stamp;
        if (linked_.Valid && linked_.Name == fileName && linked_.Generation == picture_.Generation()
            && platform::StampOfPath(fileName.toStdString(), stamp) && stamp == linked_.Stamp)
            return;
        linked_.Valid = false;
        // The run reads each file once, whichever rows name it (a list cycling a few files).
        auto* report = dynamic_cast<TrpReport*>(Report());
        TrpLinkedPictures own;
        TrpLinkedPictures& files = report != nullptr ? report->LinkedPictures() : own;
        const std::shared_ptr<const TrpLinkedPictures::Picture> read = files.Read(fileName);
        if (read == nullptr) {
            picture_.Clear(); // no file: no picture
            return;
        }
        if (read->Kind.isEmpty()) {
            // A file that gives no picture is its placeholder, saying why, on every road.
            picture_.Clear();
            MissingPictureReason = read->Refusal;
        } else if (read->OmittedBytes > 0) {
            picture_.SetOmitted(read->Kind, read->OmittedBytes, read->Source);
        } else {
            picture_.SetData(read->Kind, read->Bytes);
            picture_.ShareDigest(read->Digest);
        }
        linked_ = LinkedFile{fileName, read->Stamp, picture_.Generation(), true};
    } else if (IsDataField() && DataSet()->IsBlobField(DataField)) {
        QByteArray blob;
        QBuffer stream(&blob);
        stream.open(QIODevice::ReadWrite);
        DataSet()->AssignBlobTo(DataField, stream);
        LoadPictureFromStream(stream, true);
    }
}
