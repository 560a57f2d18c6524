// SPDX-License-Identifier: GPL-3.0-or-later
// The information view against hostile pages from a server on 127.0.0.1, on the offscreen
// platform: time from the page's last byte to the page (or the view's own page) painted, and
// the UI thread's longest stall from the request to that paint, measured by a 1 ms timer.
// Run by hand:
//   QT_QPA_PLATFORM=offscreen build/normal/bench/infoview_bench
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "CExplorer1.h"
#include "LocalHttpServer.h"
#include "PaintCounter.h"

namespace {

// Points at main's local server; set before any benchmark runs and valid until main returns.
LocalHttpServer* g_server = nullptr;

QByteArray htmlPage(const QByteArray& body, const char* type = "text/html; charset=utf-8") {
    return LocalHttpServer::response(200, body, {{"Content-Type", type}});
}

// Serves the response under a path of its own, from the benchmark's argument, and loads it
// repeatedly into one view, so later passes replace a page already shown. The time is reported by
// hand, because only the stretch from the last byte to the paint counts.
void LastByteToShown(benchmark::State& state, const QByteArray& response) {
    const QString path = QStringLiteral("/page%1").arg(state.range(0));
    g_server->serve(path, response);
    CExplorer1 view;
    view.resize(417, 78);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        state.SkipWithError("no window");
        return;
    }
    QTextBrowser* browser = view.findChild<QTextBrowser*>();
    PaintCounter counter(browser->viewport());
    qint64 worstStall = 0;
    bool shown = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        // Stays -1 when no reply is seen to finish; the time then counts from the request.
        qint64 lastByte = -1;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QElapsedTimer sinceTick;
        // A blocked event loop delays the tick, so the gap between two ticks shows the stall: work
        // that holds the thread for 80 ms leaves a gap of at least 80.
        QObject::connect(&tick, &QTimer::timeout, &tick,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        // Must listen before Navigate, or an early signal would be lost.
        QSignalSpy finished(&view, &CExplorer1::loadFinished);
        clock.start();
        sinceTick.start();
        tick.start();
        view.Navigate(g_server->url(path).toString());
        // Looked up straight after Navigate, before the event loop runs again, so the reply cannot
        // have delivered its end yet.
        if (auto* reply = view.findChild<QNetworkReply*>())
            QObject::connect(reply, &QNetworkReply::readChannelFinished, reply,
                             [&] { lastByte = clock.nsecsElapsed(); });
        if (!finished.wait(60'000)) {
            state.SkipWithError("the page never ended");
            return;
        }
        // The count is taken after loading, and a repaint is asked for, so that only a paint made
        // after the load ends the wait. Without the request, a view that is already up to date
        // might not paint again.
        const int paints = counter.paints;
        browser->viewport()->update();
        if (!QTest::qWaitFor([&] { return counter.paints > paints; }, 60'000)) {
            state.SkipWithError("never painted");
            return;
        }
        // Taken before the extra wait below, which therefore does not enter the reported time.
        const qint64 painted = clock.nsecsElapsed();
        QTest::qWait(3);  // two more ticks: the last stall is measured
        // Nanoseconds to the seconds that manual timing expects.
        state.SetIterationTime(double(painted - std::max<qint64>(lastByte, 0)) / 1e9);
        worstStall = std::max(worstStall, longest);
        // The signal's own flag; the last pass decides the counter, while the stall keeps the
        // worst of all passes.
        shown = finished.at(0).at(0).toBool();
    }
    state.counters["stall_ms"] = double(worstStall);
    state.counters["shown"] = shown ? 1 : 0;
}

QByteArray normalPage() {
    QByteArray body =
        "<html><head><title>News</title><style>p{margin:0}</style></head><body>"
        "<h1>Zelmora news</h1>";
    for (int i = 0; i < 20; ++i)
        body += "<p>Version 1.0." + QByteArray::number(i) +
                " brings <b>faster</b> encoding and <a href=\"/notes\">release notes</a>.</p>"
                "<ul><li>one</li><li>two</li></ul>";
    return htmlPage(body + "<table><tr><th>OS<th>State<tr><td>Linux<td>ready</table></body>");
}

QByteArray invalidUtf8() {
    QByteArray bytes(512 * 1024, '\0');
    // Fills the page with 0x80 to 0xBF, over and over. These are UTF-8 continuation bytes, and
    // with no lead byte before them not one forms a character, so the decoder meets an error all
    // the way through.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0x80 | (i % 64));
    return htmlPage(bytes);
}

// Holds functions rather than pages, so the large bodies are built in main and not during static
// initialisation.
const struct {
    const char* name;
    QByteArray (*page)();
} kPages[] = {
    {"normal_page", normalPage},
    {"tables_nested_25", [] { return htmlPage(QByteArray("<table><tr><td>").repeated(25) + "x"); }},
    {"tables_nested_5000",
     [] { return htmlPage(QByteArray("<table><tr><td>").repeated(5000) + "x"); }},
    {"word_1MB", [] { return htmlPage(QByteArray(1'000'000, 'x')); }},
    {"invalid_utf8_512KiB", invalidUtf8},
    {"div_nested_200k", [] { return htmlPage(QByteArray("<div>").repeated(200'000)); }},
    {"ul_li_nested_130k", [] { return htmlPage(QByteArray("<ul><li>").repeated(130'000)); }},
    {"blockquote_nested_80k", [] { return htmlPage(QByteArray("<blockquote>").repeated(80'000)); }},
    {"img_wide_20k", [] { return htmlPage(QByteArray("<img width=30000>").repeated(20'000)); }},
    {"largest_table",
     [] {
         // 32 rows of 8 cells of 10 words, 2,560 words in all; the row and cell tags are left
         // unclosed.
         return htmlPage(
             "<table>" +
             ("<tr>" + ("<td>" + QByteArray("word ").repeated(10)).repeated(8)).repeated(32));
     }},
    {"plain_lines_500k",
     [] { return htmlPage(QByteArray("l\n").repeated(500'000), "text/plain"); }},
};

}  // namespace

int main(int argc, char** argv) {
    // Comes first: the widgets and the event loop need it, and it takes Qt's own options out of
    // argv before the benchmark library reads the rest.
    QApplication application(argc, argv);
    LocalHttpServer server;
    g_server = &server;
    for (std::size_t i = 0; i < std::size(kPages); ++i) {
        // Built once, outside any timing, and captured by value, because the benchmark runs after
        // this loop has ended.
        const QByteArray response = kPages[i].page();
        benchmark::RegisterBenchmark(
            kPages[i].name,
            [response](benchmark::State& state) { LastByteToShown(state, response); })
            ->Arg(static_cast<int64_t>(i))
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    // The benchmarks have to be registered before the run starts, since it covers only those known
    // by then.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
