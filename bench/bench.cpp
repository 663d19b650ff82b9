// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
// What a user waits for, against what the machine needs: the largest drawing run
// started from the real main window, and its rebuild from a document, next to a floor that computes the same points
// with the same float and double steps, written here on its own and plotted into one
// image. Headless, no arguments; exits with 1 when a ratio misses its target.
#include "canvas/FramePacer.h"
#include "canvas/PictureBox.h"
#include "canvas/PictureFile.h"
#include "document/DocumentFile.h"
#include "document/DrawingEdit.h"
#include "export/VectorExport.h"
#include "platform/Job.h"
#include "core/AppState.h"
#include "core/CurveGeometry.h"
#include "core/PixelOffsets.h"
#include "core/TurnOffsetRing.h"
#include "core/VectorUnit.h"
#include "core/mdlConst.h"
#include "document/DocumentFile.h"
#include "document/Recovery.h"
#include "export/VectorExport.h"
#include "mainwindow/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/UserChoices.h"

#include <utility>

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReps = 21;
constexpr int kR = 149;
constexpr int kr = 80;
constexpr int kd = 30;
// The default canvas at 96 dpi, and its centre.
constexpr int kDefaultWidth = 461;
constexpr int kDefaultHeight = 269;
constexpr int kDefaultCentreX = 232;
constexpr int kDefaultCentreY = 136;
constexpr int kBig = 2000;
// The largest picture the program accepts.
constexpr int kHuge = 4096;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figure {
    double median;
    double min;
    double max;
};

Figure Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

// One untimed warm-up, then kReps timed repetitions; prepare runs untimed before each.
Figure Measure(const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i <= kReps; ++i) {
        prepare();
        const Clock::time_point start = Clock::now();
        work();
        if (i > 0)
            ms.push_back(MsSince(start));
    }
    return Summarise(ms);
}

void PrintFigure(const char* what, const Figure& f)
{
    std::printf("  %-44s %8.2f ms  (min %.2f, max %.2f)\n", what, f.median, f.min, f.max);
}

// Keeps this thread on one CPU while it lives, then gives back the CPUs it had, so
// that a one-thread run and the floor it is compared with share a core and its speed.
class PinnedToOneCpu
{
public:
    explicit PinnedToOneCpu(int cpu)
    {
        m_saved = sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (m_saved)
            sched_setaffinity(0, sizeof one, &one);
    }
    ~PinnedToOneCpu()
    {
        if (m_saved)
            sched_setaffinity(0, sizeof m_allowed, &m_allowed);
    }
    PinnedToOneCpu(const PinnedToOneCpu&) = delete;
    PinnedToOneCpu& operator=(const PinnedToOneCpu&) = delete;

private:
    cpu_set_t m_allowed;
    bool m_saved = false;
};

// ---- The floor: the curve's points on their own.

// A canvas in the run's format, white, filled by plain stores.
QImage WhiteCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::fill(line, line + width, 0xFFFFFFFFu);
    }
    return image;
}

struct FloorCurve {
    double pi;
    float bound;
    float step;
    int turns;
    double a; // R + r
    double k; // (R + r) / r
    double p; // r + d in single precision
};

FloorCurve MakeFloorCurve(int level, double divisor)
{
    FloorCurve c;
    c.pi = 4.0 * std::atan(1.0);
    c.bound = static_cast<float>(2.0 * c.pi);
    c.step = static_cast<float>(static_cast<double>(static_cast<float>(level)) * c.pi / divisor);
    c.turns = std::abs(kr) / std::gcd(kR, std::abs(kr));
    c.a = static_cast<double>(kR + kr);
    c.k = c.a / static_cast<double>(kr);
    c.p = static_cast<double>(static_cast<float>(kr) + static_cast<float>(kd));
    return c;
}

int64_t FloorPointCount(int level, double divisor)
{
    const FloorCurve c = MakeFloorCurve(level, divisor);
    int64_t n = 0;
    for (float s = 0; s <= c.bound; s = s + c.step)
        ++n;
    return n * c.turns;
}

// Visits every point of the curve, inlined: (x, y) on the canvas, in double.
template <typename Plot>
void FloorPoints(const FloorCurve& c, int cx, int cy, Plot&& plot)
{
    for (int i = 1; i <= c.turns; ++i) {
        const double base = static_cast<double>(2 * i) * c.pi;
        for (float s = 0; s <= c.bound; s = s + c.step) {
            const double t = base + static_cast<double>(s);
            const double m = c.k * t;
            plot(cx + (c.a * std::cos(t) - c.p * std::cos(m)), cy + (c.a * std::sin(t) - c.p * std::sin(m)));
        }
    }
}

// The vector floor's points: the same, their offsets computed as PixelOffsets computes
// them, four at a time with the scalar functions' near a half pixel. Where the vector
// functions are missing these are the scalar floor's.
template <typename Plot>
void VectorFloorPoints(double divisor, double margin, int cx, int cy, Plot&& plot)
{
    const auto R = static_cast<int16_t>(kR);
    const auto r = static_cast<int16_t>(kr);
    const auto d = static_cast<float>(kd);
    if (!PixelOffsets::Available(R, r, d)) {
        FloorPoints(MakeFloorCurve(1, divisor), cx, cy, plot);
        return;
    }
    const std::vector<float> steps = TurnParameterSteps(CurveAngleStep(1, divisor));
    const int count = static_cast<int>(steps.size());
    std::vector<CurveOffset> offsets(steps.size());
    const auto turns = static_cast<int16_t>(CurveTurnCount(R, r));
    for (int16_t i = 1; i <= turns; ++i) {
        PixelOffsets::Compute(TurnParameterBase(i), steps.data(), count, R, r, d, offsets.data(), margin);
        VectorUnit::ClearUpperState();
        for (const CurveOffset& p : offsets)
            plot(cx + p.x, cy + p.y);
    }
}

// Every point, rounded halves to even, set as one black pixel.
template <typename Points>
void PlotPixels(QImage& image, Points&& points)
{
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Halves to even in the one instruction lrint is made of, as the run rounds, not a call.
    points([&](double x, double y) {
        const long px = RoundToPixel(x);
        const long py = RoundToPixel(y);
        if (px >= 0 && px < w && py >= 0 && py < h)
            reinterpret_cast<uint32_t*>(bits + py * stride)[px] = 0xFF000000u;
    });
}

void FloorPixels(QImage& image, int cx, int cy)
{
    PlotPixels(image, [&](auto&& plot) { FloorPoints(MakeFloorCurve(1, 11520), cx, cy, plot); });
}

void VectorFloorPixels(QImage& image, int cx, int cy)
{
    PlotPixels(image, [&](auto&& plot) { VectorFloorPoints(11520, PixelOffsets::kMargin, cx, cy, plot); });
}

// Every dot of a pen of the given width: the pixels whose centres lie within the
// pen's circle, placed about the dot's centre pixel.
template <typename Points>
void PlotPen(QImage& image, int width, Points&& points)
{
    struct Span {
        int dy;
        int x1;
        int x2;
    };
    std::vector<Span> spans;
    const double half = width / 2.0;
    for (int j = 0; j < width; ++j) {
        int x1 = width;
        int x2 = -1;
        for (int i = 0; i < width; ++i) {
            const double u = i + 0.5 - half;
            const double v = j + 0.5 - half;
            if (u * u + v * v <= half * half) {
                x1 = std::min(x1, i);
                x2 = std::max(x2, i);
            }
        }
        if (x1 <= x2)
            spans.push_back({j - width / 2, x1 - width / 2, x2 - width / 2});
    }
    const int w = image.width();
    const int h = image.height();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    points([&](double x, double y) {
        // The dot's centre is handed over in single precision.
        const long px = RoundToPixel(static_cast<double>(static_cast<float>(x)));
        const long py = RoundToPixel(static_cast<double>(static_cast<float>(y)));
        for (const Span& span : spans) {
            const long row = py + span.dy;
            if (row < 0 || row >= h)
                continue;
            const long x1 = std::max<long>(px + span.x1, 0);
            const long x2 = std::min<long>(px + span.x2, w - 1);
            auto* line = reinterpret_cast<uint32_t*>(bits + row * stride);
            for (long col = x1; col <= x2; ++col)
                line[col] = 0xFF000000u;
        }
    });
}

void FloorPen(QImage& image, int cx, int cy, int width)
{
    PlotPen(image, width, [&](auto&& plot) { FloorPoints(MakeFloorCurve(1, 3600), cx, cy, plot); });
}

void VectorFloorPen(QImage& image, int cx, int cy, int width)
{
    PlotPen(image, width, [&](auto&& plot) { VectorFloorPoints(3600, PixelOffsets::kFloatMargin, cx, cy, plot); });
}

// The pixels of an image, every byte of every row: equal digests, equal images.
QByteArray Digest(const QImage& image)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int width = image.width();
    const int height = image.height();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&width), sizeof width));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&height), sizeof height));
    for (int y = 0; y < height; ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), 4 * qsizetype{width}));
    return hash.result();
}

struct Floor {
    Figure time;
    // Only the digest is kept, so the floor's image adds nothing to the run's memory.
    QByteArray digest;
};

Floor MeasureFloor(int width, int height, const std::function<void(QImage&)>& draw)
{
    Floor floor;
    QImage image;
    floor.time = Measure(
        [&] {
            image = WhiteCanvas(width, height);
            VectorUnit::ClearUpperState();
        },
        [&] { draw(image); });
    floor.digest = Digest(image);
    return floor;
}

// ---- The program.

void WaitIdle()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// A round trip to the X server, when there is one: everything sent before it has been
// handled by the server when it returns.
void RoundTripToServer()
{
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void AnswerEveryDialog()
{
    MessageBox::SetResponder([](const MessageBox::Request&) { return MessageBox::kNo; });
    CommonDialog::SetResponder([](CommonDialog::Kind, CommonDialog&) { return false; });
    ModalDialog::SetResponder([](QDialog& d) {
        d.reject();
        return int{QDialog::Rejected};
    });
}

frmMain& StartMainWindow()
{
    mdlConst::Main();
    WaitIdle();
    return MainForm();
}

void CloseMainWindow()
{
    App().IsModified = kFalse;
    DestroyMainForm();
    WaitIdle();
}

// Lets the outline of new settings finish before a run is timed, so that it takes no core from it.
void SettleOutline(frmMain& f)
{
    while (f.OutlineWork().Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A cleared canvas, and the pause a user leaves before Start: long enough for the
// outline the last run left to be computed, and the canvas to be copied ahead.
void ClearAndPause(frmMain& f)
{
    f.cmdClear_Click();
    SettleOutline(f);
    // A canvas that cannot be copied is never ready: the pause then ends after a second.
    const QDeadlineTimer enough(1000);
    while (!f.CanvasCopiedAhead() && !enough.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The largest run as the user starts it, on a cleared canvas each time.
Figure MeasureRun(frmMain& f)
{
    return Measure([&] { ClearAndPause(f); }, [&] { f.cmdStart->click(); });
}

// The CPUs this process may run on.
int AvailableCpus()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    return std::max(CPU_COUNT(&allowed), 1);
}

constexpr const char* kDisplayRunArgument = "--display-run";

// The largest run on the default canvas with the parameters set as the bench sets them.
void SetLargestRun(frmMain& f)
{
    f.HScroll2->setValue(kR);
    f.HScroll3->setValue(kr);
    f.HScroll4->setValue(kd);
    f.HScroll1->setValue(1);
}


// The run again, each repetition between two of the floor, so that a machine whose
// load drifts shows in both. The floor's vector state is made clean before each.
struct Paired {
    Figure run;
    Figure floor;
    Figure ratio; // of each repetition to the mean of the floors just before and after it
};

// Each repetition of measure set against the mean of the floors just before and after it,
// reps times after a warm-up.
Paired PairWithFloor(int reps, int width, int height, const std::function<void(QImage&)>& draw,
                     const std::function<double()>& measure)
{
    const auto floorOnce = [&] {
        QImage image = WhiteCanvas(width, height);
        VectorUnit::ClearUpperState();
        const Clock::time_point start = Clock::now();
        draw(image);
        // The image is dropped on return, so it adds nothing to the run's memory.
        return MsSince(start);
    };
    std::vector<double> run;
    std::vector<double> floor;
    for (int i = 0; i <= reps; ++i) {
        const double floorMs = floorOnce();
        const double runMs = measure();
        if (i > 0) {
            floor.push_back(floorMs);
            run.push_back(runMs);
        }
    }
    floor.push_back(floorOnce());
    std::vector<double> ratio;
    for (size_t i = 0; i < run.size(); ++i)
        ratio.push_back(run[i] / ((floor[i] + floor[i + 1]) / 2));
    floor.pop_back();
    return {Summarise(run), Summarise(floor), Summarise(ratio)};
}

// In a child process on the platform its environment names: the largest run until the
// window system has been handed its last frame, each repetition between two floors on the
// same thread, for the speed of the core it landed on.
int DisplayRun(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    AnswerEveryDialog();
    frmMain& f = StartMainWindow();
    SetLargestRun(f);
    WaitIdle();
    SettleOutline(f);
    const Paired run = PairWithFloor(
        kReps, kDefaultWidth, kDefaultHeight,
        [](QImage& image) { FloorPixels(image, kDefaultCentreX, kDefaultCentreY); },
        [&] {
            // The cleared canvas and its outline are shown before the run starts, as they are
            // when a user clicks.
            ClearAndPause(f);
            SettleOutline(f);
            WaitIdle();
            FramePacer::Instance().ShowNow();
            WaitIdle();
            const Clock::time_point start = Clock::now();
            f.cmdStart->click();
            WaitIdle();
            RoundTripToServer();
            return MsSince(start);
        });
    std::printf("%s %.3f %.3f %.3f %.4f %s\n", kDisplayRunArgument, run.run.median, run.run.min, run.run.max,
                run.ratio.median, qPrintable(QGuiApplication::platformName()));
    CloseMainWindow();
    return 0;
}

constexpr const char* kHugeRunArgument = "--huge-run";

// A child process of this program with the given argument and environment, and the
// fields of its line that starts with that argument; nothing when it fails.
std::optional<QList<QByteArray>> ChildLine(const char* argument, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(argument)});
    if (!child.waitForFinished(300'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() > 1 && fields[0] == argument)
            return fields;
    }
    return std::nullopt;
}

QProcessEnvironment ChildEnvironment(const QString& platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("96"));
    return env;
}

// The same run in a child process on the given platform, and its ratio to the floor there;
// nothing when it fails.
struct ChildRun {
    Figure run;
    double ratio = 0;
    QString platform; // as the child's toolkit names it
};

std::optional<ChildRun> MeasureInChild(const QString& platform)
{
    const std::optional<QList<QByteArray>> fields = ChildLine(kDisplayRunArgument, ChildEnvironment(platform));
    if (!fields || fields->size() != 6)
        return std::nullopt;
    const QList<QByteArray>& f = *fields;
    return ChildRun{{f[1].toDouble(), f[2].toDouble(), f[3].toDouble()}, f[4].toDouble(), QString::fromLatin1(f[5])};
}

// The run on a real X server against the same run offscreen, when there is a display,
// each in child processes taken in turn: offscreen, X, offscreen, ..., X, offscreen. A
// process whose thread lands on a core that the host shares with a busy neighbour runs a
// third slower for its whole life, and the run now lasts about one display frame, so each
// child sets its runs against floors of its own, and each X ratio is set against the mean
// of the offscreen ratios on either side.
struct DisplayComparison {
    std::vector<ChildRun> offscreen;
    std::vector<ChildRun> shown;
    double ratio = 0;
};

std::optional<DisplayComparison> MeasureOnDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return std::nullopt;
    constexpr int kPairs = 5;
    DisplayComparison c;
    for (int i = 0; i <= kPairs; ++i) {
        const std::optional<ChildRun> offscreen = MeasureInChild(QStringLiteral("offscreen"));
        if (!offscreen)
            return std::nullopt;
        c.offscreen.push_back(*offscreen);
        if (i == kPairs)
            break;
        const std::optional<ChildRun> shown = MeasureInChild(QStringLiteral("xcb"));
        if (!shown)
            return std::nullopt;
        c.shown.push_back(*shown);
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < c.shown.size(); ++i)
        ratios.push_back(c.shown[i].ratio / ((c.offscreen[i].ratio + c.offscreen[i + 1].ratio) / 2));
    c.ratio = Summarise(ratios).median;
    return c;
}

Paired MeasurePaired(frmMain& f, int width, int height, const std::function<void(QImage&)>& draw)
{
    return PairWithFloor(kReps, width, height, draw, [&] {
        ClearAndPause(f);
        const Clock::time_point start = Clock::now();
        f.cmdStart->click();
        return MsSince(start);
    });
}

// Work timed between two floors, reps times after a warm-up; prepare runs untimed before each.
Paired MeasurePairedWork(int reps, const std::function<void()>& prepare, const std::function<void()>& work, int width,
                         int height, const std::function<void(QImage&)>& draw)
{
    return PairWithFloor(reps, width, height, draw, [&] {
        prepare();
        const Clock::time_point start = Clock::now();
        work();
        return MsSince(start);
    });
}

// What the largest run records: its parameters once and each of its 80 turns about
// the default centre.
VectorShadow LargestShadow(int width = kDefaultWidth, int height = kDefaultHeight, int cx = kDefaultCentreX,
                           int cy = kDefaultCentreY)
{
    VectorShadow shadow;
    shadow.Resize(QSize(width, height));
    shadow.RunStarted({kR, kr, kd, CurveAngleStep(1, kPixelDivisor), false, 0});
    const auto turns = static_cast<int16_t>(CurveTurnCount(kR, kr));
    for (int16_t i = 1; i <= turns; ++i)
        shadow.TurnDrawn(i, cx, cy, 1);
    return shadow;
}

struct ExportFigure {
    QString label; // as the verdict names it
    QString description;
    Paired timed;
    bool wrote = false;
};

// The SVG, the PDF and the largest PNG export of the largest drawing on a canvas of this
// size, each between two floors on it, median of 5 after a warm-up.
std::vector<ExportFigure> MeasureExports(int width, int height, const std::function<void(QImage&)>& floor)
{
    const VectorShadow shadow = LargestShadow(width, height, width / 2, height / 2);
    const QList<VectorExport::Choice> choices = VectorExport::Choices(shadow.Size());
    QTemporaryDir exportDir;
    std::vector<ExportFigure> figures;
    // The largest PNG that this canvas allows: a larger scale is refused for its memory.
    const int pngScale = VectorExport::LargestPngScale(shadow.Size());
    const auto largestPng = std::find_if(choices.begin(), choices.end(), [pngScale](const VectorExport::Choice& c) {
        return c.format == VectorExport::Format::Png && c.scale == pngScale;
    });
    for (const qsizetype i : {qsizetype{0}, qsizetype{1}, qsizetype(largestPng - choices.begin())}) {
        const VectorExport::Choice& c = choices.at(i);
        const QString path = exportDir.filePath(QStringLiteral("out") + c.suffix);
        bool ok = true;
        ExportFigure figure;
        figure.timed = MeasurePairedWork(
            5, [] {}, [&] { ok = VectorExport::Export(shadow, c, path) && ok; }, width, height, floor);
        figure.wrote = ok && QFileInfo(path).size() > 0;
        figure.description = c.description;
        figure.label = c.format == VectorExport::Format::Png ? QStringLiteral("PNG x%1").arg(c.scale)
                                                             : c.suffix.mid(1).toUpper();
        figures.push_back(figure);
    }
    return figures;
}

void SetCanvas(frmMain& f, int width, int height, int cx, int cy)
{
    const int border = 2 * f.Pic().BorderPixels();
    for (PictureSurface* s : {&f.Pic(), &f.Pic1(), &f.Picture1()})
        s->SetGeometryPixels(QRect(s->GeometryPixels().topLeft(), QSize(width + border, height + border)));
    App().CenterX = cx;
    App().CenterY = cy;
    f.UpdateOutline();
    WaitIdle();
    SettleOutline(f);
}

// From a change of the bar to the outline of the new value painted on the canvas.
double OutlineLatencyMs(frmMain& f, QScrollBar* bar, int value)
{
    const Clock::time_point start = Clock::now();
    bar->setValue(value);
    const OutlineSettings wanted = f.CurrentOutlineSettings();
    for (;;) {
        const CurveOutline* shown = f.OutlineOnCanvas();
        if (shown && shown->settings == wanted && f.PicBox->OutlinePaints() > 0)
            return MsSince(start);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The bar moved back and forth between two values that leave the number of points alone.
Figure MeasureOutline(frmMain& f, QScrollBar* bar, int a, int b)
{
    std::vector<double> ms;
    for (int i = 0; i <= kReps; ++i) {
        const double t = OutlineLatencyMs(f, bar, i % 2 == 0 ? a : b);
        if (i > 0)
            ms.push_back(t);
    }
    return Summarise(ms);
}

// As MeasureOutline, each repetition set against the floors just before and after it.
Paired MeasureOutlinePaired(frmMain& f, QScrollBar* bar, int a, int b, int width, int height,
                            const std::function<void(QImage&)>& draw)
{
    int i = 0;
    return PairWithFloor(kReps, width, height, draw, [&] { return OutlineLatencyMs(f, bar, i++ % 2 == 0 ? a : b); });
}

struct Verdicts {
    bool ratiosMet = true;
    bool checksPassed = true;

    // A ratio shown for what it is, with no target on this machine.
    void Unjudged(const char* label, double value, const char* why)
    {
        std::printf("%s: %.2f (no target: %s)\n", label, value, why);
    }
    void Ratio(const char* label, double value, double target)
    {
        const bool met = value <= target;
        ratiosMet = ratiosMet && met;
        std::printf("%s: %.2f (target %g) %s\n", label, value, target, met ? "met" : "MISSED");
    }
    // A bound in milliseconds that counts in the exit code like a ratio.
    void Latency(const char* label, double value, double target)
    {
        const bool met = value <= target;
        ratiosMet = ratiosMet && met;
        std::printf("%s: %.2f ms (target %g) %s\n", label, value, target, met ? "met" : "MISSED");
    }
    void Limit(const char* label, double value, const char* unit, double target)
    {
        const bool met = value <= target;
        ratiosMet = ratiosMet && met;
        std::printf("%s: %.0f %s (target %g) %s\n", label, value, unit, target, met ? "met" : "MISSED");
    }
    void Check(const char* what, bool ok)
    {
        checksPassed = checksPassed && ok;
        std::printf("  check: %s: %s\n", what, ok ? "yes" : "NO");
    }
};

// Resident now, from the kernel's own count.
double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// In a child process, offscreen, so that its canvases count in no other figure: the
// largest run over a white 4096x4096 picture on one thread, each repetition between two of
// the vector floor.
int HugeRun(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    AnswerEveryDialog();
    frmMain& f = StartMainWindow();
    SetLargestRun(f);
    f.Pic().SetPicture(WhiteCanvas(kHuge, kHuge));
    f.Pic1().SetPicture(f.Pic().Picture());
    SetCanvas(f, kHuge, kHuge, kHuge / 2, kHuge / 2);
    TurnOffsetRing::SetWorkersForRun(0);
    const PinnedToOneCpu pinned(std::max(sched_getcpu(), 0));
    const Floor scalarFloor
        = MeasureFloor(kHuge, kHuge, [](QImage& image) { FloorPixels(image, kHuge / 2, kHuge / 2); });
    const Floor vectorFloor
        = MeasureFloor(kHuge, kHuge, [](QImage& image) { VectorFloorPixels(image, kHuge / 2, kHuge / 2); });
    const int copiesBefore = PictureSurface::CopiesOnWrite();
    const Paired run
        = MeasurePaired(f, kHuge, kHuge, [](QImage& image) { VectorFloorPixels(image, kHuge / 2, kHuge / 2); });
    const int copies = PictureSurface::CopiesOnWrite() - copiesBefore;
    const bool same
        = Digest(f.Pic1().PersistentImage()) == scalarFloor.digest && vectorFloor.digest == scalarFloor.digest;
    std::printf("%s %.3f %.3f %.3f %.4f %.4f %.4f %d %d %.3f %.3f\n", kHugeRunArgument, run.run.median, run.run.min,
                run.run.max, run.ratio.median, run.ratio.min, run.ratio.max, same ? 1 : 0, copies,
                scalarFloor.time.median, vectorFloor.time.median);
    CloseMainWindow();
    return 0;
}

constexpr const char* kBigExportArgument = "--big-exports";

// The exports at 2000x2000, one line: for each its label, median, min, max, ratio and
// whether it wrote the file.
int BigExports(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::vector<ExportFigure> figures
        = MeasureExports(kBig, kBig, [](QImage& image) { FloorPixels(image, kBig / 2, kBig / 2); });
    std::printf("%s", kBigExportArgument);
    for (const ExportFigure& e : figures)
        std::printf(" %s %.3f %.3f %.3f %.4f %d",
                    qPrintable(QString(e.label).replace(QLatin1Char(' '), QLatin1Char('_'))), e.timed.run.median,
                    e.timed.run.min, e.timed.run.max, e.timed.ratio.median, e.wrote ? 1 : 0);
    std::printf("\n");
    return 0;
}

constexpr const char* kFirstFrameArgument = "--first-frame";

// Watches for the first paint of a window's widgets; once that paint and the flush after
// it are done, calls done.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* window, std::function<void()> done)
        : m_window(window)
        , m_done(std::move(done))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window() == m_window) {
                m_seen = true;
                // Queued: the paint and the flush to the window system finish first.
                QTimer::singleShot(0, this, m_done);
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_done;
    bool m_seen = false;
};

// In the child: the program's own start, as its main makes it, until the main window's first
// frame has reached the window system and, on X, the server has handled it; prints the
// steady clock then, which every process on this machine shares.
int FirstFrame(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    AnswerEveryDialog();
    Recovery().Start();
    frmMain& f = MainForm();
    int64_t at = 0;
    FirstPaint watcher(&f, [&] {
        RoundTripToServer();
        at = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        QCoreApplication::quit();
    });
    app.installEventFilter(&watcher);
    mdlConst::Main(QString());
    QApplication::exec();
    app.removeEventFilter(&watcher);
    std::printf("%s %lld %s\n", kFirstFrameArgument, static_cast<long long>(at),
                qPrintable(QGuiApplication::platformName()));
    CloseMainWindow();
    Recovery().Finish();
    return 0;
}

// From the start of a child process to its main window's first frame, on the X server when
// there is one, with the user's choices and state in a folder of their own: a warm-up, then
// the median of five. Nothing when a child fails.
std::optional<std::pair<Figure, QString>> MeasureFirstFrame()
{
    QTemporaryDir home;
    const QString platform
        = qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
    QProcessEnvironment env = ChildEnvironment(platform);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    std::vector<double> ms;
    QString shownOn;
    for (int i = 0; i <= 5; ++i) {
        const int64_t start
            = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        const std::optional<QList<QByteArray>> fields = ChildLine(kFirstFrameArgument, env);
        if (!fields || fields->size() != 3 || (*fields)[1].toLongLong() <= start)
            return std::nullopt;
        if (i > 0)
            ms.push_back(static_cast<double>((*fields)[1].toLongLong() - start) / 1e6);
        shownOn = QString::fromLatin1((*fields)[2]);
    }
    return std::make_pair(Summarise(ms), shownOn);
}

constexpr const char* kStallArgument = "--interface-stalls";
constexpr const char* kLoadArgument = "--load-ratios";

// A 4096x4096 picture with detail everywhere, as a photograph has.
QImage Photograph()
{
    QImage image(kHuge, kHuge, QImage::Format_RGB32);
    for (int y = 0; y < kHuge; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kHuge; ++x)
            line[x] = qRgb((x * 7 + y) & 0xFF, (x ^ y) & 0xFF, ((x * y) >> 6) & 0xFF);
    }
    return image;
}

// A 4096x4096 JPEG and PNG loaded as the program loads a picture, against the toolkit's
// decode of the same file in this process, taken in turn, median of 5 after a warm-up.
int LoadRatios(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    QTemporaryDir dir;
    std::printf("%s", kLoadArgument);
    const QImage photo = Photograph();
    for (const char* format : {"JPG", "PNG"}) {
        const QString path = dir.filePath(QStringLiteral("photo.") + QString::fromLatin1(format).toLower());
        if (!photo.save(path, format, format == QByteArrayView("JPG") ? 90 : -1))
            return 1;
        std::vector<double> program;
        std::vector<double> toolkit;
        bool same = true;
        for (int i = 0; i <= 5; ++i) {
            Clock::time_point start = Clock::now();
            const QImage loaded = PictureFile::Load(path);
            const double programMs = MsSince(start);
            start = Clock::now();
            const QImage decoded(path);
            const double toolkitMs = MsSince(start);
            same = same && !loaded.isNull() && loaded.size() == decoded.size();
            if (i > 0) {
                program.push_back(programMs);
                toolkit.push_back(toolkitMs);
            }
        }
        const double p = Summarise(program).median;
        const double t = Summarise(toolkit).median;
        std::printf(" %s %.3f %.3f %d", format, p, t, same ? 1 : 0);
    }
    std::printf("\n");
    return 0;
}

// Asks the interface thread a question every two milliseconds from a thread of its own and
// keeps the longest wait for an answer: the longest time the event loop could not have
// handled an event.
class StallWatchdog
{
public:
    // Constructed on the interface thread, which answers through m_receiver: once it is
    // gone, a question still queued goes unanswered.
    StallWatchdog()
        : m_receiver(std::make_unique<QObject>())
        , m_thread([this] { Watch(); })
    {}
    ~StallWatchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

    double LongestMs() const { return static_cast<double>(m_longestNs.load()) / 1e6; }
    // Called on the interface thread at each answer, with the time it was asked.
    std::function<void(Clock::time_point)> onAnswer;

private:
    void Watch()
    {
        while (!m_stop) {
            const Clock::time_point asked = Clock::now();
            const auto answered = std::make_shared<std::atomic<bool>>(false);
            QMetaObject::invokeMethod(
                m_receiver.get(),
                [this, answered, asked] {
                    if (onAnswer)
                        onAnswer(asked);
                    *answered = true;
                },
                Qt::QueuedConnection);
            while (!*answered) {
                if (m_stop)
                    return;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const int64_t waited = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - asked).count();
            if (waited > m_longestNs)
                m_longestNs = waited;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_longestNs{0};
    std::unique_ptr<QObject> m_receiver;
    std::thread m_thread;
};

// Calls next once ready() holds, asked every millisecond on context's thread; calls
// giveUp instead when it has not held for two minutes.
void WhenReady(QObject* context, const std::function<bool()>& ready, const std::function<void()>& giveUp,
               const std::function<void()>& next)
{
    auto* poll = new QTimer(context);
    poll->setInterval(1);
    const Clock::time_point start = Clock::now();
    QObject::connect(poll, &QTimer::timeout, context, [=] {
        const bool done = ready();
        if (!done && MsSince(start) < 120'000)
            return;
        poll->stop();
        // What follows may pump events itself; the timer goes only once it returns.
        done ? next() : giveUp();
        poll->deleteLater();
    });
    poll->start();
}

// In the child, offscreen, through the real main window: a 4096x4096 photograph loaded, the
// largest run over it, Save As a drawing, the drawing reopened, and the pointer moved for two
// seconds at 250 Hz in New position mode, with the watchdog asking throughout; then the
// longest gap between two outlines painted while the pointer moved.
int InterfaceStalls(int argc, char* argv[])
{
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    AnswerEveryDialog();
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString drawing = dir.filePath(QStringLiteral("photo.gyrano"));
    if (!Photograph().save(photo, "JPG", 90))
        return 1;
    // A message here means a step failed: it is shown, and answered No.
    MessageBox::SetResponder([](const MessageBox::Request& r) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(r.prompt));
        return MessageBox::kNo;
    });
    CommonDialog::SetResponder([&](CommonDialog::Kind, CommonDialog& d) {
        d.FileName = drawing;
        d.FilterIndex = 2;
        return true;
    });
    frmMain& f = StartMainWindow();
    SetLargestRun(f);
    SettleOutline(f);
    bool loaded = false;
    bool reopened = false;
    Clock::time_point lastOutline{};
    double longestGapMs = 0;
    // The settings of the outline last seen on the canvas: a fresh one has other settings.
    std::optional<OutlineSettings> shown;
    bool moving = false;
    StallWatchdog watchdog;
    const auto shownNow = [&]() -> std::optional<OutlineSettings> {
        const CurveOutline* outline = f.OutlineOnCanvas();
        return outline ? std::optional<OutlineSettings>(outline->settings) : std::nullopt;
    };
    const auto noteOutline = [&] {
        if (!moving || shownNow() == shown)
            return;
        shown = shownNow();
        const Clock::time_point now = Clock::now();
        longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastOutline).count());
        lastOutline = now;
    };
    watchdog.onAnswer = [&](Clock::time_point) { noteOutline(); };
    // Each step waits until the one before has shown its result, whether the window did
    // the work before it returned or hands it to a job.
    const auto giveUp = [] { QCoreApplication::quit(); };
    const auto huge = [&] { return f.Pic1().InnerWidthPixels() == kHuge && f.Pic1().InnerHeightPixels() == kHuge; };
    QTimer::singleShot(0, [&] {
        loaded = f.LoadPictureFile(photo);
        WhenReady(&f, huge, giveUp, [&] {
            f.cmdStart->click();
            f.mnuFileSaveAs->trigger();
            WhenReady(&f, [&] { return QFileInfo(drawing).size() > 0; }, giveUp, [&] {
                reopened = f.LoadPictureFile(drawing);
                WhenReady(&f, [&] { return huge() && !f.RebuildingCanvas(); }, giveUp, [&] {
                    f.mnuToolsPositionNew_Click();
                    auto* ticks = new QTimer(&f);
                    ticks->setTimerType(Qt::PreciseTimer);
                    ticks->setInterval(4);
                    const Clock::time_point start = Clock::now();
                    moving = true;
                    shown = shownNow();
                    lastOutline = start;
                    QObject::connect(ticks, &QTimer::timeout, [&, ticks, start] {
                        const double s = std::chrono::duration<double>(Clock::now() - start).count();
                        if (s >= 2) {
                            ticks->stop();
                            noteOutline();
                            // The wait since the last fresh outline counts as a gap too.
                            longestGapMs = std::max(
                                longestGapMs,
                                std::chrono::duration<double, std::milli>(Clock::now() - lastOutline).count());
                            moving = false;
                            QCoreApplication::quit();
                            return;
                        }
                        const double a = s * 3.0;
                        const QPointF at(f.PicBox->width() / 2.0 + 150 * std::cos(a),
                                         f.PicBox->height() / 2.0 + 150 * std::sin(a));
                        QMouseEvent move(QEvent::MouseMove, at, f.PicBox->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                         Qt::NoModifier);
                        QCoreApplication::sendEvent(f.PicBox, &move);
                        noteOutline();
                    });
                    ticks->start();
                });
            });
        });
    });
    QApplication::exec();
    loaded = loaded && huge();
    const double stall = watchdog.LongestMs();
    std::printf("%s %.3f %.3f %d %d\n", kStallArgument, stall, longestGapMs, loaded ? 1 : 0, reopened ? 1 : 0);
    CloseMainWindow();
    return 0;
}

} // namespace

// The largest run on the default canvas with the circles shown against without, each
// pair run back to back, as the user runs it.
static void BenchCircles(frmMain& f, Verdicts& verdicts)
{
    SetLargestRun(f);
    f.Text1->setText(QStringLiteral("1"));
    SetCanvas(f, kDefaultWidth, kDefaultHeight, kDefaultCentreX, kDefaultCentreY);
    const auto timedRun = [&](bool circles) {
        f.mnuToolsShowCircles->setChecked(circles);
        f.cmdClear_Click();
        const Clock::time_point start = Clock::now();
        f.cmdStart->click();
        return MsSince(start);
    };
    timedRun(true);
    std::vector<double> on;
    std::vector<double> off;
    std::vector<double> ratio;
    const quint64 paintsBefore = f.PicBox->CirclesPaints();
    for (int i = 0; i < kReps; ++i) {
        // The order alternates, so that neither side always runs on a warmer core.
        const bool onFirst = i % 2 == 0;
        const double a = timedRun(onFirst);
        const double b = timedRun(!onFirst);
        on.push_back(onFirst ? a : b);
        off.push_back(onFirst ? b : a);
        ratio.push_back(on.back() / off.back());
    }
    f.mnuToolsShowCircles->setChecked(false);
    std::printf("\nThe circles shown during the largest run, default canvas\n");
    PrintFigure("circles on", Summarise(on));
    PrintFigure("circles off", Summarise(off));
    verdicts.Check("the circles were painted", f.PicBox->CirclesPaints() > paintsBefore);
    const Figure r = Summarise(ratio);
    verdicts.Ratio("circles cost, on against off", r.median, 1.1);
    std::printf("  (paired ratios min %.2f, max %.2f)\n", r.min, r.max);
}

// An edit of the largest drawing, the largest run five times on 2000x2000: from the
// edit asked for to its rebuilt canvas shown, against the floor of drawing the five runs.
static void BenchEditRebuild(frmMain& f, Verdicts& verdicts)
{
    constexpr int kRuns = 5;
    SetLargestRun(f);
    f.Text1->setText(QStringLiteral("1"));
    SetCanvas(f, kBig, kBig, kBig / 2, kBig / 2);
    f.cmdClear_Click();
    for (int i = 0; i < kRuns; ++i)
        f.cmdStart->click();
    OleColor colour = 0x0000FF;
    const auto edit = [&] {
        DrawingEdit::Edit e;
        e.kind = DrawingEdit::Kind::PenColour;
        e.runs = {2};
        e.colour = colour;
        colour ^= 0x00FF00;
        f.EditRuns(e);
        while (f.RebuildingCanvas())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const Paired timed = MeasurePairedWork(5, [] {}, edit, kBig, kBig, [](QImage& image) {
        for (int i = 0; i < kRuns; ++i)
            FloorPixels(image, kBig / 2, kBig / 2);
    });
    std::printf("\nAn edit of the largest drawing: the largest run %d times on 2000x2000, one recoloured\n", kRuns);
    PrintFigure("edit to rebuilt canvas shown", timed.run);
    PrintFigure("floor: the five runs' points plotted", timed.floor);
    const VectorShadow& shadow = f.ShadowOf(f.Pic1());
    verdicts.Check("its Pic1 equals the drawing's rebuild",
                   Digest(f.Pic1().PersistentImage()) == Digest(DrawingEdit::RebuiltCanvas(shadow)));
    verdicts.Ratio("edit rebuild ratio, 2000x2000, five runs", timed.ratio.median, 1.5);
    std::printf("  (paired ratios min %.2f, max %.2f)\n", timed.ratio.min, timed.ratio.max);
}

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kDisplayRunArgument) == 0)
        return DisplayRun(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kHugeRunArgument) == 0)
        return HugeRun(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kBigExportArgument) == 0)
        return BigExports(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kFirstFrameArgument) == 0)
        return FirstFrame(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kStallArgument) == 0)
        return InterfaceStalls(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kLoadArgument) == 0)
        return LoadRatios(argc, argv);
    Verdicts verdicts;
    // Two CPUs leave one worker beside the interface thread; one leaves the plain loop.
    const int cpus = AvailableCpus();
    const double threadedTarget = cpus >= 4 ? 0.45 : 0.6;
    std::printf("Largest run: R %d, r %d, d %d, level 1, 80 turns; median of %d after a warm-up\n", kR, kr, kd, kReps);

    // The one-thread figures and their floors are all taken on the CPU the bench started on.
    const int cpu = std::max(sched_getcpu(), 0);
    std::optional<PinnedToOneCpu> pinned(std::in_place, cpu);
    std::printf("One-thread runs and their floors pinned to CPU %d\n", cpu);
    std::printf("CPUs available: %d; threaded target: %s\n\n", cpus,
                cpus >= 4   ? "0.45 (four CPUs or more)"
                : cpus >= 2 ? "0.6 (two or three CPUs)"
                            : "none (one CPU: the plain loop runs)");
    // The floors run first, before any toolkit code has touched the CPU's state.
    const Floor pixelFloor = MeasureFloor(kDefaultWidth, kDefaultHeight,
                                          [](QImage& image) { FloorPixels(image, kDefaultCentreX, kDefaultCentreY); });
    const Floor bigFloor = MeasureFloor(kBig, kBig, [](QImage& image) { FloorPixels(image, kBig / 2, kBig / 2); });
    const Floor penFloor = MeasureFloor(kDefaultWidth, kDefaultHeight,
                                        [](QImage& image) { FloorPen(image, kDefaultCentreX, kDefaultCentreY, 9); });
    const auto vectorPixels
        = [](int cx, int cy) { return [cx, cy](QImage& image) { VectorFloorPixels(image, cx, cy); }; };
    const auto vectorPen = [](QImage& image) { VectorFloorPen(image, kDefaultCentreX, kDefaultCentreY, 9); };
    const Floor vectorPixelFloor
        = MeasureFloor(kDefaultWidth, kDefaultHeight, vectorPixels(kDefaultCentreX, kDefaultCentreY));
    const Floor vectorBigFloor = MeasureFloor(kBig, kBig, vectorPixels(kBig / 2, kBig / 2));
    const Floor vectorPenFloor = MeasureFloor(kDefaultWidth, kDefaultHeight, vectorPen);
    pinned.reset();
    std::printf("Floor: the same points computed and plotted into one image, clean process state\n");
    PrintFigure("pixels, default canvas", pixelFloor.time);
    PrintFigure("pixels, 2000x2000", bigFloor.time);
    PrintFigure("pen width 9, default canvas", penFloor.time);
    std::printf("Vector floor: the same, the offsets from PixelOffsets (%s)\n",
                PixelOffsets::Available(kR, kr, kd) ? "four at a time, the scalar functions near a half pixel"
                                                    : "not on this machine: the scalar functions");
    PrintFigure("pixels, default canvas", vectorPixelFloor.time);
    PrintFigure("pixels, 2000x2000", vectorBigFloor.time);
    PrintFigure("pen width 9, default canvas", vectorPenFloor.time);
    verdicts.Check("each vector floor's image equals the scalar floor's",
                   vectorPixelFloor.digest == pixelFloor.digest && vectorBigFloor.digest == bigFloor.digest
                       && vectorPenFloor.digest == penFloor.digest);

    // Start-up: the toolkit once, then the main window shown and idle, repeated.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    const Clock::time_point appStart = Clock::now();
    QApplication app(argc, argv);
    mdlConst::PrepareApplication();
    const double appMs = MsSince(appStart);
    AnswerEveryDialog();
    // The user's own choices stay out: the outline is on, as after a fresh install.
    QTemporaryDir userChoices;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userChoices.path());
    UserChoices::SetShowOutline(true);
    Clock::time_point windowStart = Clock::now();
    StartMainWindow();
    const double firstWindowMs = MsSince(windowStart);
    std::vector<double> windowMs;
    for (int i = 0; i < kReps; ++i) {
        CloseMainWindow();
        windowStart = Clock::now();
        StartMainWindow();
        windowMs.push_back(MsSince(windowStart));
    }
    const Figure window = Summarise(windowMs);
    frmMain& f = MainForm();
    const double residentAtStart = ResidentMiB();

    // The settings a run takes right after start-up: GraphicLevel 1, 16 turns.
    const Figure startupOutline = MeasureOutline(f, f.HScroll4, 11, 10);
    std::printf("\nThe run, cmdStart clicked on the main window (offscreen)\n");
    verdicts.Check("the default canvas is 461x269 about (232, 136)",
                   f.Pic1().InnerWidthPixels() == kDefaultWidth && f.Pic1().InnerHeightPixels() == kDefaultHeight
                       && App().CenterX == kDefaultCentreX && App().CenterY == kDefaultCentreY);
    SetLargestRun(f);
    const Paired largestOutline
        = MeasureOutlinePaired(f, f.HScroll4, kd - 1, kd, kDefaultWidth, kDefaultHeight,
                               [](QImage& image) { FloorPixels(image, kDefaultCentreX, kDefaultCentreY); });
    f.HScroll4->setValue(kd);
    SettleOutline(f);

    TurnOffsetRing::SetWorkersForRun(0);
    pinned.emplace(cpu);
    const auto pixelFloorDraw = [](QImage& image) { FloorPixels(image, kDefaultCentreX, kDefaultCentreY); };
    const Paired pixelRun
        = MeasurePaired(f, kDefaultWidth, kDefaultHeight, vectorPixels(kDefaultCentreX, kDefaultCentreY));
    PrintFigure("pixels, default canvas, one thread", pixelRun.run);
    verdicts.Check("its Pic1 equals the floor's image", Digest(f.Pic1().PersistentImage()) == pixelFloor.digest);

    f.Text1->setText(QStringLiteral("9"));
    SettleOutline(f);
    const Paired penRun = MeasurePaired(f, kDefaultWidth, kDefaultHeight, vectorPen);
    PrintFigure("pen width 9, default canvas, one thread", penRun.run);
    verdicts.Check("its Pic1 equals the floor's image", Digest(f.Pic1().PersistentImage()) == penFloor.digest);
    f.Text1->setText(QStringLiteral("1"));
    SettleOutline(f);

    pinned.reset();
    TurnOffsetRing::SetWorkersForRun(-1);
    const int workers = TurnOffsetRing::WorkersForRun();
    const Paired threadedRun = MeasurePaired(f, kDefaultWidth, kDefaultHeight, pixelFloorDraw);
    const QString threadedLabel = QStringLiteral("pixels, default canvas, %1 workers").arg(workers);
    PrintFigure(threadedLabel.toUtf8().constData(), threadedRun.run);
    verdicts.Check("its Pic1 equals the floor's image", Digest(f.Pic1().PersistentImage()) == pixelFloor.digest);

    // The same run as shown on a real X server against offscreen, each in processes of its own.
    const std::optional<DisplayComparison> display = MeasureOnDisplay();
    if (display) {
        std::printf("\nThe same run until its last frame is handed over, in child processes taken in turn\n");
        const auto print = [](const QString& label, const ChildRun& child) {
            PrintFigure(qPrintable(label), child.run);
            std::printf("    (%.3f of its floor)\n", child.ratio);
        };
        for (size_t i = 0; i < display->offscreen.size(); ++i) {
            print(QStringLiteral("offscreen"), display->offscreen[i]);
            if (i < display->shown.size())
                print(QStringLiteral("on %1 (%2)").arg(display->shown[i].platform, qEnvironmentVariable("DISPLAY")),
                      display->shown[i]);
        }
    }

    std::printf("\nScaling: pixels, default canvas, %d workers\n", workers);
    std::vector<double> points;
    std::vector<double> times;
    for (const int level : {16, 8, 4, 2, 1}) {
        f.HScroll1->setValue(level);
        SettleOutline(f);
        const Figure run = MeasureRun(f);
        points.push_back(static_cast<double>(FloorPointCount(level, 11520)));
        times.push_back(run.median);
        std::printf("  level %2d: %8.0f points %8.2f ms  (min %.2f, max %.2f)\n", level, points.back(), run.median,
                    run.min, run.max);
    }
    const double n = static_cast<double>(points.size());
    const double mp = std::accumulate(points.begin(), points.end(), 0.0) / n;
    const double mt = std::accumulate(times.begin(), times.end(), 0.0) / n;
    double sxy = 0;
    double sxx = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        sxy += (points[i] - mp) * (times[i] - mt);
        sxx += (points[i] - mp) * (points[i] - mp);
    }
    const double slope = sxy / sxx;
    // Shown, not judged: at the coarse levels the fixed cost of a run outweighs its points.
    std::printf("  fitted: %.1f ns per point + %.2f ms per run\n", slope * 1e6, mt - slope * mp);

    // The exports of the largest drawing on the default canvas, while the window shows that
    // canvas as a user's would; they are shown with the others below.
    const std::vector<ExportFigure> exports = MeasureExports(kDefaultWidth, kDefaultHeight, pixelFloorDraw);

    f.HScroll1->setValue(1);
    SetCanvas(f, kBig, kBig, kBig / 2, kBig / 2);
    TurnOffsetRing::SetWorkersForRun(0);
    pinned.emplace(cpu);
    const Paired bigRun = MeasurePaired(f, kBig, kBig, vectorPixels(kBig / 2, kBig / 2));
    pinned.reset();
    TurnOffsetRing::SetWorkersForRun(-1);
    std::printf("\n");
    PrintFigure("pixels, 2000x2000 centred, one thread", bigRun.run);
    verdicts.Check("its Pic1 equals the floor's image", Digest(f.Pic1().PersistentImage()) == bigFloor.digest);
    const Figure bigThreaded = MeasureRun(f);
    const QString bigLabel = QStringLiteral("pixels, 2000x2000 centred, %1 workers").arg(workers);
    PrintFigure(bigLabel.toUtf8().constData(), bigThreaded);

    // The largest run over a 4096x4096 picture, in a child process of its own.
    const std::optional<QList<QByteArray>> huge
        = ChildLine(kHugeRunArgument, ChildEnvironment(QStringLiteral("offscreen")));
    if (huge && huge->size() == 11) {
        const QList<QByteArray>& h = *huge;
        PrintFigure("pixels, 4096x4096 picture, one thread (a child)",
                    {h[1].toDouble(), h[2].toDouble(), h[3].toDouble()});
        std::printf("    (%s copies of a canvas while the runs ran; its floors: scalar %s ms, vector %s ms)\n",
                    h[8].constData(), h[9].constData(), h[10].constData());
        verdicts.Check("its Pic1 equals the floor's image", h[7] == "1");
    } else {
        verdicts.Check("the 4096x4096 run finished", false);
    }

    const double peak = PeakMiB();

    // The largest drawing reopened: its document's runs replayed onto the canvas.
    const DrawingDocument largest = f.CurrentDocument();
    const QByteArray largestCanvas = Digest(f.Pic1().PersistentImage());
    pinned.emplace(cpu);
    const Paired rebuild = MeasurePairedWork(
        kReps, [&] { f.cmdClear_Click(); }, [&] { f.OpenDocument(largest); }, kBig, kBig,
        [](QImage& image) { FloorPixels(image, kBig / 2, kBig / 2); });
    pinned.reset();
    PrintFigure("the largest drawing rebuilt from its document", rebuild.run);
    verdicts.Check("its Pic1 equals the drawing's", Digest(f.Pic1().PersistentImage()) == largestCanvas);
    std::printf("  (document %lld bytes)\n", static_cast<long long>(DocumentFile::Write(largest).size()));

    // The recovery file after the largest run, as the program writes it; then with a
    // picture of the full canvas under the drawing, first written and written again.
    {
        // In a block of its own: the copy of the canvas under withPicture goes with it, rather
        // than staying beside every canvas after it.
        QTemporaryDir stateFolder;
        RecoveryFile recovery;
        recovery.Start(stateFolder.path());
        const Figure recoveryWrite = Measure([] {}, [&] { recovery.Write(largest); });
        PrintFigure("recovery write after the largest run", recoveryWrite);
        DrawingDocument withPicture = largest;
        withPicture.shadow = VectorShadow::FromParts(largest.shadow.Size(), largest.shadow.BackColor(),
                                                     f.Pic1().PersistentImage(), true, largest.shadow.Runs());
        const Clock::time_point firstWrite = Clock::now();
        recovery.Write(withPicture);
        const double firstWriteMs = MsSince(firstWrite);
        const Figure pictureWrite = Measure([] {}, [&] { recovery.Write(withPicture); });
        std::printf("  recovery write over a 2000x2000 picture: first %.2f ms (the picture encoded), then\n",
                    firstWriteMs);
        PrintFigure("  every later write", pictureWrite);
        recovery.Finish();
        std::printf("  (peak after the rebuild and the recovery writes: %.0f MiB)\n", PeakMiB());
    }
    std::printf("\nThe outline, from a bar moved to the outline painted on the canvas (offscreen, %d workers)\n",
                workers);
    PrintFigure("start-up settings (16 turns, GraphicLevel 1)", startupOutline);
    PrintFigure("largest run, default canvas", largestOutline.run);

    std::printf("\n");
    const struct {
        const char* label;
        const Paired& run;
        const Floor& floor;
        double target;
    } ratios[] = {
        {"pixel-mode ratio to the vector floor, default canvas", pixelRun, vectorPixelFloor, 1.25},
        {"pixel-mode ratio to the vector floor, 2000x2000", bigRun, vectorBigFloor, 1.4},
        {"pen-mode ratio to the vector floor", penRun, vectorPenFloor, 1.5},
        {"threaded ratio, default canvas", threadedRun, pixelFloor, threadedTarget},
        // At most about twice the one-thread run of the same drawing.
        {"rebuild ratio, 2000x2000", rebuild, bigFloor, 2.8},
    };
    // The verdict sets each run against the floors measured just before and after it: on a
    // shared machine the speed of a core drifts by a third within seconds, and they see the same.
    for (const auto& ratio : ratios) {
        if (&ratio.run == &threadedRun && cpus < 2)
            verdicts.Unjudged(ratio.label, ratio.run.ratio.median, "one CPU, the plain loop runs");
        else
            verdicts.Ratio(ratio.label, ratio.run.ratio.median, ratio.target);
        std::printf("  (paired ratios min %.2f, max %.2f; against the floor run first, %.2f ms: %.2f)\n",
                    ratio.run.ratio.min, ratio.run.ratio.max, ratio.floor.time.median,
                    ratio.run.run.median / ratio.floor.time.median);
    }
    std::printf("  (rebuild against the drawing's one-thread run: %.2f)\n", rebuild.run.median / bigRun.run.median);
    if (huge && huge->size() == 11) {
        verdicts.Ratio("pixel-mode ratio to the vector floor, 4096x4096 picture", (*huge)[4].toDouble(), 1.3);
        std::printf("  (paired ratios min %.2f, max %.2f; against the floor run first, %.2f ms: %.2f)\n",
                    (*huge)[5].toDouble(), (*huge)[6].toDouble(), (*huge)[10].toDouble(),
                    (*huge)[1].toDouble() / (*huge)[10].toDouble());
    }
    if (display)
        verdicts.Ratio("real display ratio", display->ratio, 1.2);
    else if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("real display ratio: not measured (no display; run under xvfb-run -a)\n");
    else
        verdicts.Check("the runs on the display finished", false);
    verdicts.Latency("outline latency, start-up settings", startupOutline.median, 16);
    verdicts.Ratio("outline latency, largest run", largestOutline.ratio.median, 0.6);
    std::printf("  (paired ratios min %.2f, max %.2f; against the floor run first, %.2f ms: %.2f)\n",
                largestOutline.ratio.min, largestOutline.ratio.max, pixelFloor.time.median,
                largestOutline.run.median / pixelFloor.time.median);
    std::printf("  (toolkit %.1f ms once; the main window shown and idle: first %.1f ms, then median %.1f, min %.1f, "
                "max %.1f)\n",
                appMs, firstWindowMs, window.median, window.min, window.max);
    // What a user waits for: from the program's start to its first frame on the screen.
    const auto firstFrame = MeasureFirstFrame();
    if (firstFrame) {
        std::printf("  (from the start of a child process to the main window's first frame on %s: median of 5, min "
                    "%.1f, max %.1f)\n",
                    qPrintable(firstFrame->second), firstFrame->first.min, firstFrame->first.max);
        verdicts.Limit("start-up to the first frame", firstFrame->first.median, "ms", 100);
    } else {
        verdicts.Check("the start-up children showed their first frame", false);
    }
    std::printf("  (resident with the main window idle on the default canvas: %.0f MiB; peak before the rebuild "
                "%.0f MiB)\n",
                residentAtStart, peak);

    // The exports of the largest drawing, each between two floors; at 2000x2000 in a child of
    // its own, so that its canvases are not in the peak below.
    std::printf("\nExport of the largest drawing (%d threads, the CPUs this process may use), median of 5 after a "
                "warm-up\n",
                UsableCpus());
    const struct {
        const char* format;
        double target;
        double bigTarget;
    } exportTargets[] = {{"SVG", 4, 4}, {"PDF", 8, 8}, {"PNG", 8, 32}};
    // At 2000x2000 the largest PNG, x4, has eight times the pixels of x8 on the default
    // canvas: four times its target.
    const auto judgeExport = [&](const ExportFigure& e, size_t i, bool big) {
        PrintFigure(qPrintable(e.description), e.timed.run);
        verdicts.Check("it wrote the file", e.wrote);
        const QString label
            = QStringLiteral("%1 export ratio%2").arg(e.label, big ? QStringLiteral(", 2000x2000") : QString());
        verdicts.Ratio(qPrintable(label), e.timed.ratio.median,
                       big ? exportTargets[i].bigTarget : exportTargets[i].target);
    };
    for (size_t i = 0; i < exports.size(); ++i)
        judgeExport(exports[i], i, false);
    std::printf("At 2000x2000 (a child)\n");
    const std::optional<QList<QByteArray>> bigExports
        = ChildLine(kBigExportArgument, ChildEnvironment(QStringLiteral("offscreen")));
    if (bigExports && bigExports->size() == 19) {
        const QList<QByteArray>& b = *bigExports;
        for (size_t i = 0; i < 3; ++i) {
            const qsizetype at = 1 + 6 * static_cast<qsizetype>(i);
            ExportFigure e;
            e.label = QString::fromLatin1(b[at]).replace(QLatin1Char('_'), QLatin1Char(' '));
            e.description = e.label;
            e.timed.run = {b[at + 1].toDouble(), b[at + 2].toDouble(), b[at + 3].toDouble()};
            e.timed.ratio.median = b[at + 4].toDouble();
            e.wrote = b[at + 5] == "1";
            judgeExport(e, i, true);
        }
    } else {
        verdicts.Check("the 2000x2000 exports finished", false);
    }

    // The interface thread's answer time while the real window works, in a child.
    std::printf(
        "\nThrough the main window (a child, offscreen): a 4096x4096 photograph loaded, the largest run over it,"
        "\nSave As a drawing, the drawing reopened, then the pointer moved 2 s at 250 Hz in New position mode\n");
    const std::optional<QList<QByteArray>> stalls
        = ChildLine(kStallArgument, ChildEnvironment(QStringLiteral("offscreen")));
    if (stalls && stalls->size() == 5) {
        verdicts.Check("the photograph loaded and the drawing reopened", (*stalls)[3] == "1" && (*stalls)[4] == "1");
        verdicts.Latency("longest interface stall", (*stalls)[1].toDouble(), 50);
        verdicts.Latency("longest outline gap under input", (*stalls)[2].toDouble(), 50);
    } else {
        verdicts.Check("the steps through the main window finished", false);
    }

    std::printf("\nA 4096x4096 picture loaded as the program loads it, against the toolkit's decode in process (a "
                "child)\n");
    const std::optional<QList<QByteArray>> loads
        = ChildLine(kLoadArgument, ChildEnvironment(QStringLiteral("offscreen")));
    if (loads && loads->size() == 9) {
        for (qsizetype at = 1; at < 9; at += 4) {
            const QList<QByteArray>& l = *loads;
            std::printf("  %s: %.1f ms, in process %.1f ms\n", l[at].constData(), l[at + 1].toDouble(),
                        l[at + 2].toDouble());
            verdicts.Check("it loaded the picture", l[at + 3] == "1");
            const QString label = QStringLiteral("load ratio, 4096x4096 %1").arg(QString::fromLatin1(l[at]));
            verdicts.Ratio(qPrintable(label), l[at + 1].toDouble() / l[at + 2].toDouble(), 1.3);
        }
    } else {
        verdicts.Check("the loads finished", false);
    }

    BenchEditRebuild(f, verdicts);
    BenchCircles(f, verdicts);

    CloseMainWindow();
    // At the end of everything this process did.
    verdicts.Limit("peak memory", PeakMiB(), "MiB", 110);
    if (!verdicts.checksPassed)
        std::printf("A check failed: the figures above do not compare like with like.\n");
    return verdicts.ratiosMet && verdicts.checksPassed ? 0 : 1;
}
