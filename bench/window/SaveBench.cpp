// What saving the chart's picture costs with 10,000,000 points in the chart, in each format
// the window offers, next to one full repaint of the chart and the encoding of the file, all
// timed side by side in each iteration so that they see the same machine.
//
// The save is the window's own command (the name asked of a stand-in, the file written,
// synced to the disk and renamed into place); picture_ms is the file's contents alone, drawn
// and encoded. The full repaint is the chart's renderer drawing its frame and every
// point afresh, as after a resize: at the output's resolution (repaint_ms) and at the
// screen's (screen_repaint_ms). The encoding is what the file's format does with the finished
// pixels: PNG for a PNG; for an SVG, the points' image as PNG in base64; for a PDF, the
// points' image as RGB and its mask, deflated (the way the PDF writer keeps them).
// picture_over_repaint_plus_encoding below 1 meets the aim: making the file costs less than
// drawing the picture once more and encoding it; save_over_repaint_plus_encoding adds the
// disk's time. file_MB is the size of the file written.
// Runs offscreen unless QT_QPA_PLATFORM says else.
#include "Application.h"
#include "MainWindow.h"
#include "main/Unit1.h"
#include "render/ChartRenderer.h"
#include "saving/ChartPicture.h"
#include "saving/WindowSaving.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include <chrono>
#include <exception>
#include <string>
#include <utility>

namespace {

constexpr int chartPoints = 10'000'000;

TForm1 *form = nullptr;
QTemporaryDir *folder = nullptr;

using Clock = std::chrono::steady_clock;

template <class Work>
double millisecondsOf(Work &&work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The chart drawn afresh, frame and points, at `ratio`; and where its plotting area lies.
struct Repainted {
    QImage picture;
    QRect plot;
};

Repainted fullRepaint(qreal ratio)
{
    const TChart &chart = *form->Chart1;
    ChartRenderer renderer(chart.model());
    renderer.setStyle(chart.chartStyle());
    renderer.setTarget(QSizeF(chart.size()), ratio);
    renderer.updatePicture();
    return {std::move(renderer.picture()), renderer.lastLayout().plot};
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

struct Output {
    const char *name;
    const char *suffix;
    int filter; // in pictureFilters()
    PictureFormat format;
    int scale;
};

constexpr Output outputs[] = {
    {"png", "png", 0, PictureFormat::Png, 1},    {"png_x2", "png", 1, PictureFormat::Png, 2},
    {"png_x4", "png", 2, PictureFormat::Png, 4}, {"svg", "svg", 3, PictureFormat::Svg, 1},
    {"pdf", "pdf", 4, PictureFormat::Pdf, 1},
};

// The pixels a logical one at which the output's picture (a PNG) or its points (SVG, PDF)
// are drawn.
qreal outputRatio(const Output &output)
{
    const qreal screen = form->Chart1->devicePixelRatioF();
    switch (output.format) {
    case PictureFormat::Png:
        return screen * output.scale;
    case PictureFormat::Svg:
        return svgImageRatio;
    case PictureFormat::Pdf:
        return pdfImageDpi / 96.0;
    }
    return screen;
}

// The format's work on the finished pixels.
QByteArray encode(const Output &output, const Repainted &repainted)
{
    switch (output.format) {
    case PictureFormat::Png:
        return png(repainted.picture);
    case PictureFormat::Svg:
        return png(repainted.picture.copy(repainted.plot)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied))
            .toBase64();
    case PictureFormat::Pdf: {
        const QImage points = repainted.picture.copy(repainted.plot);
        const QImage rgb = points.convertToFormat(QImage::Format_RGB888);
        // Where the points are: the pixels that are not the plotting area's own.
        const QImage mask = points.createMaskFromColor(qRgb(255, 255, 255));
        return qCompress(rgb.constBits(), static_cast<int>(rgb.sizeInBytes())) +
            qCompress(mask.constBits(), static_cast<int>(mask.sizeInBytes()));
    }
    }
    return {};
}

void BM_SavePicture(benchmark::State &state)
{
    const Output &output = outputs[state.range(0)];
    state.SetLabel(output.name);
    const QString fileName = folder->filePath(QStringLiteral("chart.") + output.suffix);
    const QString filter = pictureFilters()[output.filter];
    form->saving().setAskFileName([&](QWidget *, const SaveQuestion &) {
        return SaveAnswer{fileName, filter};
    });
    const qreal ratio = outputRatio(output);
    const qreal screen = form->Chart1->devicePixelRatioF();

    double save = 0, picture = 0, repaint = 0, screenRepaint = 0, encoding = 0;
    for (auto _ : state) {
        try {
            save += millisecondsOf([] { form->saving().savePicture(); });
            picture += millisecondsOf([&] {
                benchmark::DoNotOptimize(
                    chartPictureFile(*form->Chart1, output.format, output.scale));
            });
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            break;
        }
        Repainted repainted;
        repaint += millisecondsOf([&] { repainted = fullRepaint(ratio); });
        screenRepaint +=
            millisecondsOf([&] { benchmark::DoNotOptimize(fullRepaint(screen).picture); });
        encoding += millisecondsOf([&] { benchmark::DoNotOptimize(encode(output, repainted)); });
    }
    form->saving().setAskFileName(askWithFileDialog);
    if (form->Series3->Count() != chartPoints || !QFileInfo::exists(fileName)) {
        state.SkipWithError("the chart lacks its points or the file was not saved");
        return;
    }

    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = save / n;
    state.counters["picture_ms"] = picture / n;
    state.counters["repaint_ms"] = repaint / n;
    state.counters["screen_repaint_ms"] = screenRepaint / n;
    state.counters["encode_ms"] = encoding / n;
    state.counters["save_over_repaint_plus_encoding"] = save / (repaint + encoding);
    state.counters["picture_over_repaint_plus_encoding"] = picture / (repaint + encoding);
    state.counters["save_over_screen_repaint"] = save / screenRepaint;
    state.counters["file_MB"] = static_cast<double>(QFileInfo(fileName).size()) / 1e6;
}
BENCHMARK(BM_SavePicture)->DenseRange(0, 4)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    preferHeadless();
    TApplication application(argv);
    form = showMainWindow();
    QTemporaryDir dir;
    folder = &dir;
    // A run of 10,000,000 points through the window, shown to the last.
    form->edtNumbers->setText(QString::number(chartPoints));
    form->btnRunClick(form->btnRun);
    form->Chart1->repaint();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
