// board_paint_bench [FRAMES]: paints a busy board (marks, arrows, evaluation,
// a dragged piece) into a raster image the size of an 800x800 window, as the
// backing store would, and reports milliseconds per frame; then runs move
// animations while a 5 ms timer measures how late the event loop gets.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

#include "zw/board/board_view.h"
#include "zw/board/memory_game.h"
#include "zw/board/setup_position.h"
#include "zw/pieces/catalog.h"

using namespace zw::board;

namespace {

// Wall time suffers from a loaded machine; the painting thread's own CPU time less so.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

BoardScene busyScene() {
    BoardScene s;
    s.squares = SetupBoard().squares();
    s.marks[12] = s.marks[28] = kMarkLastMove;
    s.marks[6] = kMarkSelected;
    s.marks[21] = s.marks[23] = kMarkDestination;
    s.user = readAnnotations("[%csl Gd5,Re5] [%cal Gg1f3,Rd7d5,Bb1c3]");
    s.engine = {{12, 28, 0}, {11, 27, 1}, {6, 21, 2}, {2, 38, 3}};
    s.evaluation = 0.35;
    s.floating = {{0x32, QPointF(333, 517)}};
    s.white = "White";
    s.black = "Black";
    return s;
}

// `full`: the still board changes every frame (a mark comes and goes), so all
// of it is drawn again; otherwise only the dragged piece moves over the cached layer.
void paintBench(const char* label, std::shared_ptr<const zw::pieces::PieceSet> set, qreal dpr,
                int frames, bool full) {
    BoardPainter painter;
    painter.setPieceSet(std::move(set));
    LayoutOptions o;
    o.title = o.evalBar = true;
    BoardLayout layout = layoutBoard(QSizeF(800, 800), o);
    BoardScene scene = busyScene();
    // An opaque window on the desktop's palette, into a backing store's format.
    BoardLook look = BoardLook::fromPalette(QApplication::palette());
    QImage target(QSize(800, 800) * dpr, QImage::Format_RGB32);
    target.setDevicePixelRatio(dpr);
    QElapsedTimer cold;
    cold.start();
    {
        QPainter p(&target);
        painter.paint(p, layout, scene, look);
    }
    double first = cold.nsecsElapsed() / 1e6;
    std::vector<double> ms, cpu;
    for (int i = 0; i < frames; ++i) {
        scene.floating[0].centre += QPointF(1, -1);
        if (full) scene.marks[40] ^= kMarkLastMove;
        QElapsedTimer t;
        t.start();
        double c0 = threadCpuMs();
        QPainter p(&target);
        painter.paint(p, layout, scene, look);
        p.end();
        cpu.push_back(threadCpuMs() - c0);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf(
        "%-12s %-5s dpr %.0f  first %6.2f ms  wall median %5.2f p95 %6.2f ms  cpu median %5.2f "
        "p95 %5.2f ms\n",
        label, full ? "full" : "drag", dpr, first, ms[ms.size() / 2], ms[ms.size() * 95 / 100],
        cpu[cpu.size() / 2], cpu[cpu.size() * 95 / 100]);
}

void animationLatency() {
    MemoryGame game;
    CBoardView view;
    view.setPieceSet(zw::pieces::makeFigurineSet());
    BoardOptions o;
    o.animationSpeed = 20;
    view.setOptions(o);
    view.setGame(&game);
    view.resize(800, 800);
    view.show();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        qint64 now = clock.elapsed();
        if (last) worst = std::max(worst, now - last - 5);
        last = now;
    });
    probe.start(5);
    const zw::EVAR moves[] = {{0x06, 0x25, 0, 0}, {0x76, 0x55, 0, 0}, {0x01, 0x22, 0, 0}};
    int animated = 0;
    for (const zw::EVAR& m : moves) {
        view.animateMove(m);
        while (view.animating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ++animated;
        view.onUpdate(nullptr, 0, nullptr);
    }
    std::printf(
        "animation: %d moves over %lld ms, worst event-loop delay %lld ms beyond a 5 ms timer\n",
        animated, static_cast<long long>(clock.elapsed()), static_cast<long long>(worst));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    std::shared_ptr<const zw::pieces::PieceSet> figurines = zw::pieces::makeFigurineSet();
    for (bool full : {true, false})
        for (qreal dpr : {1.0, 2.0}) paintBench("figurines", figurines, dpr, frames, full);
    // The same figurines on a board seen in perspective.
    QTemporaryDir dir;
    QFile description(dir.filePath("tilted.set"));
    if (description.open(QIODevice::WriteOnly)) {
        description.write(
            "[Pieceset description]\nFontFace=DejaVu Sans\n"
            "FontFigurineMap=\u2654\u2655\u2656\u2657\u2658\u2659"
            "\u265a\u265b\u265c\u265d\u265e\u265f\n"
            "View=40,2,0,1.3\nMode=1\n");
        description.close();
        std::shared_ptr<const zw::pieces::PieceSet> tilted =
            zw::pieces::loadDescriptionSet(description.fileName(), nullptr);
        if (tilted)
            for (bool full : {true, false})
                for (qreal dpr : {1.0, 2.0}) paintBench("perspective", tilted, dpr, frames, full);
    }
    for (const auto& e : zw::pieces::discoverPieceSets(zw::pieces::systemPieceFolders())) {
        if (e.kind != zw::pieces::SetKind::Svg) continue;
        std::shared_ptr<const zw::pieces::PieceSet> svg = zw::pieces::loadPieceSet(e, nullptr);
        if (!svg) continue;
        for (bool full : {true, false})
            for (qreal dpr : {1.0, 2.0})
                paintBench(qPrintable("svg " + e.name), svg, dpr, frames, full);
        break;
    }
    animationLatency();
    return 0;
}
