// Laying out and measuring memo-sized Russian texts, as a device report of a few thousand
// table cells does: each text is set, wrapped at the cell's width (with and without
// hyphenation, with and without inline tags), measured for its height and width, and split
// at a box of three lines. And one memo of a page whose text is as long as a memo lays out, in
// one script, in mixed scripts and as lines of one letter, drawn as every road draws it.
//   build/bench/bench_textlayout [--benchmark_filter=...]
#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpDrawText.h"

#include "GoogleBenchmarkMain.h"
#include "QtStart.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <vector>

namespace {

constexpr int kTexts = 3000;

const char16_t* const kWords[] = {
    u"Теплосчётчик", u"измеряет", u"количество", u"тепловой", u"энергии", u"и", u"объём", u"теплоносителя",
    u"в", u"закрытых", u"открытых", u"водяных", u"системах", u"теплоснабжения;", u"архив", u"хранит",
    u"часовые,", u"суточные", u"месячные", u"записи", u"12,5", u"мᶾ/ч", u"95", u"°C", u"Dax-02",
};

// Texts of 3 to 24 words, the same every run.
std::vector<QStringList> MemoTexts(bool tags)
{
    std::vector<QStringList> texts;
    texts.reserve(kTexts);
    unsigned seed = 12345;
    for (int i = 0; i < kTexts; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int words = 3 + static_cast<int>((seed >> 16) % 22);
        QString text;
        for (int w = 0; w < words; ++w) {
            seed = seed * 1103515245u + 12345u;
            const QString word = QString::fromUtf16(kWords[(seed >> 16) % std::size(kWords)]);
            if (w > 0)
                text += u' ';
            text += tags && w % 5 == 1 ? QStringLiteral("<b>") + word + QStringLiteral("</b>") : word;
        }
        texts.push_back({text});
    }
    return texts;
}

void LayOutMemos(benchmark::State& state, bool wordBreak, bool tags)
{
    const std::vector<QStringList> texts = MemoTexts(tags);
    TrpDrawText layout;
    TrpDrawFont font;
    layout.SetFont(font);
    layout.SetOptions(true, tags, false, wordBreak, true, true, 0);
    layout.SetGaps(0, 0, 2);
    const QRectF box(0, 0, 120, 3 * (83 / 6.25 + 2));
    double total = 0;
    for (auto _ : state) {
        for (const QStringList& text : texts) {
            layout.SetDimensions(1, 1, 1, box, box);
            layout.SetText(text);
            total += layout.CalcHeight() + layout.CalcWidth();
            bool paraBreak = false;
            benchmark::DoNotOptimize(layout.GetOutBoundsText(paraBreak));
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kTexts);
}

void BM_PlainMemos(benchmark::State& state) { LayOutMemos(state, false, false); }
void BM_HyphenatedMemos(benchmark::State& state) { LayOutMemos(state, true, false); }
void BM_TaggedMemos(benchmark::State& state) { LayOutMemos(state, false, true); }

BENCHMARK(BM_PlainMemos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HyphenatedMemos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaggedMemos)->Unit(benchmark::kMillisecond);

// A memo of a page (718 x 1000, word-wrapped) whose text is `cycle` repeated to a million
// characters, drawn on a page image: what its box shows is laid out, the rest is not. The counter
// is the process's peak memory.
constexpr int kLongMemoCharacters = 1000000;

QString LongText(const QString& cycle)
{
    return cycle.repeated(kLongMemoCharacters / cycle.size() + 1).left(kLongMemoCharacters);
}

double PeakMegabytes()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_maxrss) / 1024;
}

void DrawLongMemo(benchmark::State& state, const QString& cycle)
{
    ModelRuntime::init();
    const QString text = LongText(cycle);
    QImage page(738, 1020, QImage::Format_RGB32);
    for (auto _ : state) {
        TrpMemoView memo;
        memo.SetName(QStringLiteral("Memo1"));
        memo.SetBounds(0, 0, 718, 1000);
        memo.WordWrap = true;
        memo.SetText(text);
        page.fill(Qt::white);
        TrpDrawContext context;
        QPainter painter(&page);
        memo.Draw(painter, 1, 1, 0, 0, context);
    }
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetItemsProcessed(state.iterations() * text.size());
}

// The same memo stretched to its text and cut into parts of a page's height as the engine splits
// it: its height counted, then each part laid out as far as it goes, to the text's end.
void SplitLongMemo(benchmark::State& state, const QString& cycle)
{
    ModelRuntime::init();
    const QString text = LongText(cycle);
    int parts = 0;
    for (auto _ : state) {
        TrpMemoView memo;
        memo.SetName(QStringLiteral("Memo1"));
        memo.SetBounds(0, 0, 718, 20);
        memo.StretchMode = smActualHeight;
        memo.SetText(text);
        benchmark::DoNotOptimize(memo.CalcHeight());
        memo.InitPart();
        parts = 0;
        do {
            memo.SetHeight(1000);
            benchmark::DoNotOptimize(memo.DrawPart());
            ++parts;
        } while (memo.HasNextDataPart());
    }
    state.counters["parts"] = parts;
    state.counters["peak_MB"] = PeakMegabytes();
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_LongMemoOneScript(benchmark::State& state) { DrawLongMemo(state, QStringLiteral("слово ")); }
void BM_LongMemoMixedScripts(benchmark::State& state) { DrawLongMemo(state, QStringLiteral("aбعα")); }
void BM_LongMemoMissingLetters(benchmark::State& state) { DrawLongMemo(state, QStringLiteral("aбعक中")); }
void BM_LongMemoLines(benchmark::State& state) { DrawLongMemo(state, QStringLiteral("x\r\n")); }
void BM_LongMemoSplitOneScript(benchmark::State& state) { SplitLongMemo(state, QStringLiteral("слово ")); }
void BM_LongMemoSplitMixedScripts(benchmark::State& state) { SplitLongMemo(state, QStringLiteral("aбعα")); }
void BM_LongMemoSplitLines(benchmark::State& state) { SplitLongMemo(state, QStringLiteral("строка номер\r\n")); }

BENCHMARK(BM_LongMemoOneScript)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoMixedScripts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoMissingLetters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoLines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoSplitOneScript)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoSplitMixedScripts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LongMemoSplitLines)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    daxcli::ProgramNameOnly qtArguments(argv[0]);
    daxcli::PrepareQtStart();
    QGuiApplication application(qtArguments.Argc(), qtArguments.Argv());
    const daxcli::Usage usage{"bench_textlayout", "usage: bench_textlayout [--benchmark_OPTION=VALUE]...\n",
                              "Lays out and measures 3,000 memo-sized Russian texts, and a memo of a million\n"
                              "characters drawn on a page and split into pages.\n"};
    return RunGoogleBenchmarks(argc, argv, usage);
}
