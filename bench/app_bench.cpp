// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// What the window itself costs, without the network: fitting the columns of a
// filled table, and a whole batch run with an instant lookup and no pause.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <memory>

#include "lemma_app.h"
#include "qt_text.h"

namespace {

lemma::LemmaList instant_lookup(std::string_view word) {
    // Realistic answers: most words one lemma, some two, some none; every
    // lemma text differs, as in a real batch.
    const std::size_t h = std::hash<std::string_view>{}(word);
    const std::string stem(word.substr(0, word.size() > 4 ? word.size() - 4 : word.size()));
    if (h % 7 == 0) return {};
    if (h % 5 == 0) return {stem + "ний", stem + "ність"};
    return {stem + "ти"};
}

struct BenchWindow {
    BenchWindow()
        : root(std::make_unique<QMainWindow>()),
          app(std::make_unique<lemma::LemmaApp>(root.get(), lemma::PlatformProfile::other(),
                                                instant_lookup, [](std::chrono::milliseconds) {})) {
    }
    std::unique_ptr<QMainWindow> root;
    std::unique_ptr<lemma::LemmaApp> app;
};

/// n different inflected-looking words, one per line.
QString words_text(int n) {
    static const char* syllables[] = {"ко", "ми", "ла", "ві", "дпо", "ї", "жа", "пʼя", "ро", "зу"};
    static const char* endings[] = {"та", "ла", "ями", "ом", "ах", "ові", "ами"};
    QString text;
    for (int i = 0; i < n; ++i) {
        for (int k = i;; k /= 10) {
            text += QString::fromUtf8(syllables[k % 10]);
            if (k < 10) break;
        }
        text += QString::fromUtf8(endings[i % 7]);
        text += QLatin1Char('\n');
    }
    return text;
}

void BM_autofit_columns(benchmark::State& state) {
    BenchWindow w;
    // Rows as a batch leaves them, put in directly: filling 10,000 rows
    // through a run would itself cost 10,000 fits.
    const QStringList words =
        words_text(static_cast<int>(state.range(0))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const std::string form = lemma::to_utf8(word);
        w.app->tree->append_row(lemma::BatchResult::of(form, instant_lookup(form)));
    }
    for (auto _ : state) w.app->_autofit_columns();
    state.counters["rows"] = static_cast<double>(w.app->tree->topLevelItemCount());
}
BENCHMARK(BM_autofit_columns)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

void BM_batch_per_word(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString text = words_text(n);
    for (auto _ : state) {
        state.PauseTiming();
        BenchWindow w;
        w.app->txt_in->setPlainText(text);
        state.ResumeTiming();
        w.app->batch_convert();
        benchmark::DoNotOptimize(w.app->results.data());
    }
    // Seconds per word (shown with an SI prefix: 1.2m is 1.2 ms).
    state.counters["s_per_word"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_batch_per_word)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
// N words cost on the order of N² measurements: one run of 5,000 is enough.
BENCHMARK(BM_batch_per_word)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The largest answer a lookup can bring back: as many lemmas as a page may
// list, each as long as a headword may be.

/// Every word answered with the largest list, different for every word.
lemma::LemmaList largest_answer(std::string_view word) {
    lemma::LemmaList lemmas;
    const std::string tag = std::to_string(std::hash<std::string_view>{}(word));
    for (std::size_t i = 0; i < lemma::MAX_LEMMAS; ++i) {
        std::string lemma = tag + "-" + std::to_string(i) + "-";
        while (lemma.size() + 2 <= lemma::MAX_HEADWORD_BYTES) lemma += "ж";
        lemmas.push_back(std::move(lemma));
    }
    return lemmas;
}

/// A shown window (so redrawing costs what it costs on a screen) with
/// `lookup`, no pause, and `text` in the batch box.
struct ShownBenchWindow {
    ShownBenchWindow(lemma::LemmaApp::Lookup lookup, const QString& text)
        : root(std::make_unique<QMainWindow>()),
          app(std::make_unique<lemma::LemmaApp>(root.get(), lemma::PlatformProfile::other(),
                                                std::move(lookup),
                                                [](std::chrono::milliseconds) {})) {
        app->txt_in->setPlainText(text);
        root->show();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QMainWindow> root;
    std::unique_ptr<lemma::LemmaApp> app;
};

void BM_batch_of_largest_answers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString text = words_text(n);
    for (auto _ : state) {
        state.PauseTiming();
        ShownBenchWindow w(largest_answer, text);
        state.ResumeTiming();
        w.app->batch_convert();
        benchmark::DoNotOptimize(w.app->results.data());
    }
    state.counters["s_per_word"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_batch_of_largest_answers)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

/// A batch whose one line is a single word of range(0) letters, which the
/// lookup refuses at once: what the window costs showing it in the box (as a
/// paste would put it there) and then in the table.
void BM_batch_of_one_huge_word(benchmark::State& state) {
    QString word;
    word.fill(QChar(0x0436), state.range(0));  // ж
    for (auto _ : state) {
        state.PauseTiming();
        ShownBenchWindow w([](std::string_view) { return lemma::LemmaList{}; }, QString());
        state.ResumeTiming();
        w.app->txt_in->setPlainText(word);
        QCoreApplication::processEvents();
        w.app->batch_convert();
        benchmark::DoNotOptimize(w.app->results.data());
    }
}
BENCHMARK(BM_batch_of_one_huge_word)
    ->Arg(30000)
    ->Arg(300000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A benchmark needs no screen; the offscreen platform measures the same code.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
