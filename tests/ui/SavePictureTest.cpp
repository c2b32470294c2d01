// The chart's picture copied and saved: the chart's context menu reached by a right click, the
// window shortcuts from every control that takes the focus, each format read back, the name's
// suffix, the files that cannot be written, and a save in the middle of a run.
#include "ContextMenus.h"
#include "ErrorBoxes.h"
#include "ShownForm.h"

#include "render/ChartRenderer.h"
#include "saving/ChartPicture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <ostream>

namespace {

QImage rgb(const QImage &image) { return image.convertToFormat(QImage::Format_RGB32); }
QImage rgb(const QPixmap &pixmap) { return rgb(pixmap.toImage()); }

// The chart as its renderer draws it anew, from its model, at its size and `ratio`.
QImage rendererImage(const TChart &chart, qreal ratio)
{
    QImage image((QSizeF(chart.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    ChartRenderer::render(chart.model(), chart.chartStyle(), painter, QSizeF(chart.size()), ratio);
    return image;
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString pngFilter = QStringLiteral("PNG image (*.png)");
const QString png2Filter = QStringLiteral("PNG image, twice the size (*.png)");
const QString svgFilter = QStringLiteral("SVG drawing (*.svg)");
const QString pdfFilter = QStringLiteral("PDF document (*.pdf)");

// A window shown with the points of one run, a folder to save in and the answers to the file
// name questions.
class SavePicture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(form.ready());
        ASSERT_TRUE(folder.isValid());
        form.runWith("2000");
        ASSERT_EQ(form->Series3->Count(), 2000);
    }

    QString inFolder(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }
    void saveAs(const QString &fileName, const QString &filter)
    {
        answers.answer = {fileName, filter};
        savePicture();
    }

    // As the window's action does it: from the event loop, whose application object shows the
    // errors that leave the handler.
    void savePicture()
    {
        bool called = false;
        QTimer::singleShot(0, [this, &called] {
            called = true;
            form->saving().savePicture();
        });
        while (!called)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    ShownForm form;
    QTemporaryDir folder;
    FileAnswers answers{form->saving()};
};

TEST_F(SavePicture, RightClickOnTheChartOffersCopyAndSaveAndCopiesTheChartsPicture)
{
    QGuiApplication::clipboard()->clear();
    MenuChoice choice(QStringLiteral("Copy Picture"));
    rightClick(form->Chart1, form->Chart1->rect().center());
    ASSERT_TRUE(choice.picked());
    // First in the menu; the entries of other features follow.
    EXPECT_EQ(choice.entries().mid(0, 5),
              (QStringList{QStringLiteral("Copy Picture"), QStringLiteral("Save Picture As\u2026"),
                           QString(), QStringLiteral("Convergence"),
                           QStringLiteral("Experiment\u2026")}));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(rgb(copied), rgb(form->Chart1->grab()));
    EXPECT_TRUE(answers.questions.empty());
}

TEST_F(SavePicture, RightClickSaveAsAsksForANameWithTheFormatsAndSaves)
{
    answers.answer = {inFolder("menu.png"), pngFilter};
    MenuChoice choice(QStringLiteral("Save Picture As\u2026"));
    rightClick(form->Chart1, QPoint(20, 20));
    ASSERT_TRUE(choice.picked());
    ASSERT_EQ(answers.questions.size(), 1u);
    const SaveQuestion &question = answers.questions.front();
    EXPECT_EQ(question.filters, pictureFilters());
    EXPECT_EQ(question.selectedFilter, pngFilter);
    EXPECT_TRUE(question.fileName.endsWith(QStringLiteral(".png")))
        << question.fileName.toStdString();
    EXPECT_EQ(rgb(QImage(inFolder("menu.png"))), rgb(form->Chart1->grab()));

    // The next question starts in the folder and with the filter chosen last.
    answers.answer = {inFolder("again.svg"), svgFilter};
    savePicture();
    answers.answer = {};
    savePicture();
    ASSERT_EQ(answers.questions.size(), 3u);
    EXPECT_EQ(answers.questions[2].selectedFilter, svgFilter);
    EXPECT_EQ(answers.questions[2].fileName, inFolder("chart.svg"));
}

TEST_F(SavePicture, ShortcutsWorkFromEveryControlAndMoveNoFocus)
{
    ErrorBoxes boxes;
    const QList<QWidget *> focusable = {form->btnRun, form->edtNumbers, form->Memo1};
    int saved = 0;
    for (QWidget *control : focusable) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }));

        answers.answer = {inFolder("key") + QString::number(++saved) + QStringLiteral(".png"),
                          pngFilter};
        QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(answers.questions.size(), static_cast<std::size_t>(saved));
        EXPECT_TRUE(QFile::exists(answers.answer.fileName));

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&*form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(rgb(QGuiApplication::clipboard()->image()), rgb(form->Chart1->grab()));

        EXPECT_EQ(QApplication::focusWidget(), control);
    }
    EXPECT_EQ(form->Chart1->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->btnRun->nextInFocusChain(), form->edtNumbers);
    EXPECT_EQ(form->edtNumbers->nextInFocusChain(), form->Memo1);
    // Ctrl+S typed nothing into the boxes.
    EXPECT_EQ(form->edtNumbers->text(), QStringLiteral("2000"));
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SavePicture, PngAtTheWindowsSizeIsTheChartsPicturePixelForPixel)
{
    saveAs(inFolder("chart.png"), pngFilter);
    const QImage saved(inFolder("chart.png"));
    const QImage shown = rgb(form->Chart1->grab());
    ASSERT_EQ(saved.size(), shown.size());
    EXPECT_EQ(rgb(saved), shown);
    // The picture the chart keeps, drawn point by point as they came, is what its renderer
    // draws from all of them at once.
    EXPECT_EQ(rgb(saved), rgb(rendererImage(*form->Chart1, form->Chart1->devicePixelRatioF())));
    // It says its resolution, so that a document places it at the window's size.
    EXPECT_NEAR(saved.dotsPerMeterX() * 0.0254 / form->Chart1->devicePixelRatioF(), 96, 1);
}

TEST_F(SavePicture, PngAtTwiceTheSizeHasTwiceThePixelsOfTheSamePicture)
{
    saveAs(inFolder("big.png"), png2Filter);
    const QImage saved(inFolder("big.png"));
    const qreal ratio = form->Chart1->devicePixelRatioF();
    EXPECT_EQ(saved.size(), (QSizeF(form->Chart1->size()) * ratio * 2).toSize());
    // Drawn anew at that resolution, not the screen's picture enlarged.
    EXPECT_EQ(rgb(saved), rgb(rendererImage(*form->Chart1, ratio * 2)));
    EXPECT_NEAR(saved.dotsPerMeterX() * 0.0254 / (ratio * 2), 96, 1);
    // The square's corner, where the chart draws it, is dark at twice the size too.
    const QPoint corner(form->Chart1->BottomAxis().CalcPosValue(-1),
                        form->Chart1->LeftAxis().CalcPosValue(1));
    EXPECT_LT(qGray(saved.pixel(corner * ratio * 2)), 100);
}

// What an SVG drawing holds, read with an XML reader.
struct SvgContents {
    QSize viewBox;
    QString title;
    QStringList texts;
    int lines = 0; // paths, polylines, lines and rectangles
    struct Image {
        QSizeF placed;
        QImage pixels;
    };
    std::vector<Image> images;
};

SvgContents readSvg(const QByteArray &svg)
{
    SvgContents contents;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto name = xml.name();
        if (name == QLatin1String("svg")) {
            const auto box = attributes.value(QLatin1String("viewBox")).split(u' ');
            if (box.size() == 4)
                contents.viewBox = QSize(box[2].toInt(), box[3].toInt());
        } else if (name == QLatin1String("title")) {
            contents.title = xml.readElementText();
        } else if (name == QLatin1String("text")) {
            contents.texts << xml.readElementText().trimmed();
        } else if (name == QLatin1String("image")) {
            const QString href = attributes.value(QLatin1String("xlink:href")).toString();
            const QString prefix = QStringLiteral("data:image/png;base64,");
            QImage pixels;
            if (href.startsWith(prefix))
                pixels.loadFromData(QByteArray::fromBase64(href.mid(prefix.size()).toLatin1()),
                                    "PNG");
            contents.images.push_back({QSizeF(attributes.value(QLatin1String("width")).toDouble(),
                                              attributes.value(QLatin1String("height")).toDouble()),
                                       pixels});
        } else if (name == QLatin1String("path") || name == QLatin1String("polyline") ||
                   name == QLatin1String("line") || name == QLatin1String("rect")) {
            ++contents.lines;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return contents;
}

TEST_F(SavePicture, SvgHasTheTitleAxesAndShapesAsVectorsAndThePointsAsOneImage)
{
    saveAs(inFolder("chart.svg"), svgFilter);
    const QByteArray svg = contentsOf(inFolder("chart.svg"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(QSvgRenderer(svg).isValid());

    const SvgContents contents = readSvg(svg);
    EXPECT_EQ(contents.viewBox, form->Chart1->size());
    EXPECT_EQ(contents.title, QStringLiteral("Find Circle Area using random numbers"));
    // Text that a reader can select and a search finds: the title and each axis' labels.
    EXPECT_EQ(contents.texts.count(QStringLiteral("Find Circle Area using random numbers")), 1)
        << contents.texts.join(u'|').toStdString();
    for (const char *label : {"-1.5", "-1", "-0.5", "0", "0.5", "1", "1.5"})
        EXPECT_EQ(contents.texts.count(QString::fromLatin1(label)), 2)
            << label << " on both axes in " << contents.texts.join(u'|').toStdString();
    // Grid, axes, ticks, the square and the circle.
    EXPECT_GT(contents.lines, 10);

    ASSERT_EQ(contents.images.size(), 1u);
    const SvgContents::Image &points = contents.images.front();
    ASSERT_FALSE(points.pixels.isNull());
    // Each of its pixels is one where it is placed: the image is the plotting area's, not a
    // bigger one squeezed into it.
    EXPECT_NEAR(points.pixels.width(), points.placed.width(), 1);
    EXPECT_NEAR(points.pixels.height(), points.placed.height(), 1);
    // Sharper than the screen's picture of the plotting area.
    EXPECT_GE(points.pixels.width(), 1.5 * form->Chart1->ChartRect().width());
    // The points alone, over nothing: the frame beneath is in vectors.
    const QImage argb = points.pixels.convertToFormat(QImage::Format_ARGB32);
    int clear = 0;
    int red = 0;
    int blue = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            clear += qAlpha(p) == 0;
            red += qAlpha(p) == 255 && qRed(p) > 200 && qBlue(p) < 50;
            blue += qAlpha(p) == 255 && qBlue(p) > 200 && qRed(p) < 50;
        }
    EXPECT_GT(clear, argb.width() * argb.height() / 4);
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    // 2000 points or ten million, the points are one image: the file stays small.
    EXPECT_LT(svg.size(), 4 << 20);
}

// The image objects of a PDF, told apart from the masks that go with them.
struct PdfImage {
    int width = 0;
    int height = 0;
};

std::vector<PdfImage> imagesIn(const QByteArray &pdf)
{
    // The objects that serve as another image's soft mask (the partly covered pixels of
    // smoothed markers give the points image one).
    QSet<QByteArray> softMasks;
    static const QRegularExpression softMask(QStringLiteral("/SMask (\\d+) 0 R"));
    for (auto it = softMask.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        softMasks.insert(it.next().captured(1).toLatin1());

    std::vector<PdfImage> images;
    const QByteArray subtype = "/Subtype /Image";
    for (qsizetype at = pdf.indexOf(subtype); at >= 0; at = pdf.indexOf(subtype, at + 1)) {
        const qsizetype begin = pdf.lastIndexOf("<<", at);
        const qsizetype end = pdf.indexOf(">>", at);
        if (begin < 0 || end < 0)
            break;
        const QByteArray dictionary = pdf.mid(begin, end - begin);
        if (dictionary.contains("/ImageMask true"))
            continue;
        // "N 0 obj" before the dictionary names the object.
        const qsizetype header = pdf.lastIndexOf(" 0 obj", begin);
        const qsizetype lineStart = pdf.lastIndexOf('\n', header) + 1;
        if (header >= 0 && softMasks.contains(pdf.mid(lineStart, header - lineStart).trimmed()))
            continue;
        auto number = [&dictionary](const QByteArray &key) {
            const qsizetype k = dictionary.indexOf(key);
            return k < 0 ? 0 : dictionary.mid(k + key.size()).trimmed().split('\n')[0].toInt();
        };
        images.push_back({number("/Width"), number("/Height")});
    }
    return images;
}

TEST_F(SavePicture, PdfHasItsTextAsTextAndThePointsAsOneImageForPrint)
{
    saveAs(inFolder("chart.pdf"), pdfFilter);
    const QByteArray pdf = contentsOf(inFolder("chart.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_GT(pdf.size(), 2000);
    EXPECT_LT(pdf.size(), 8 << 20);
    // The title and labels are set in an embedded font.
    EXPECT_TRUE(pdf.contains("/Type /Font"));
    EXPECT_TRUE(pdf.contains("/FontFile"));

    const std::vector<PdfImage> images = imagesIn(pdf);
    ASSERT_EQ(images.size(), 1u);
    // The plotting area at print resolution.
    const double printPixels = form->Chart1->ChartRect().width() * pdfImageDpi / 96.0;
    EXPECT_GT(images.front().width, 0.8 * printPixels);
    EXPECT_LT(images.front().width, 1.2 * printPixels);
    EXPECT_GT(images.front().height, 0);
    // Sharp dots stay exact: no JPEG in the page.
    EXPECT_FALSE(pdf.contains("/DCTDecode"));
}

struct SuffixCase {
    const char *name;
    const char *typed;
    QString filter;
    const char *written; // empty: refused
    const char *header;
};

TEST_F(SavePicture, TheNamesSuffixChoosesTheFormatAndANameWithoutOneGetsTheFiltersSuffix)
{
    const SuffixCase cases[] = {
        {"png name", "a.png", pngFilter, "a.png", "\x89PNG"},
        {"capital suffix", "B.PNG", pngFilter, "B.PNG", "\x89PNG"},
        {"svg name, png filter", "c.svg", pngFilter, "c.svg", "<?xml"},
        {"no suffix, svg filter", "d", svgFilter, "d.svg", "<?xml"},
        {"no suffix, pdf filter", "e", pdfFilter, "e.pdf", "%PDF-"},
        {"trailing dot", "f.", pngFilter, "f.png", "\x89PNG"},
        {"unknown suffix", "g.jpg", pngFilter, "", ""},
        {"dotted folder, no suffix", "h.d/i", pngFilter, "h.d/i.png", "\x89PNG"},
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("h.d")));
    for (const SuffixCase &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxes boxes;
        saveAs(inFolder(c.typed), c.filter);
        if (*c.written == '\0') {
            ASSERT_TRUE(boxes.waitFor(1));
            EXPECT_TRUE(boxes.shown().front().text.contains(QStringLiteral("PNG, SVG or PDF")))
                << boxes.shown().front().text.toStdString();
            EXPECT_EQ(boxes.shown().front().icon, QMessageBox::Critical);
            EXPECT_FALSE(QFile::exists(inFolder(c.typed)));
            continue;
        }
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(contentsOf(inFolder(c.written)).startsWith(c.header));
    }
    EXPECT_EQ(filesIn(folder).size(), 6);
}

// Fails writes beyond `bytes` for as long as it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(SavePicture, AFileThatCannotBeWrittenShowsTheReasonAndLeavesNothing)
{
    struct ErrorCase {
        const char *name;
        QString fileName;
        const char *reason;
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.png")));
    const ErrorCase cases[] = {
        {"no such folder", inFolder("missing/chart.png"), "No such file or directory"},
        {"a file for a folder", QStringLiteral("/etc/passwd/chart.png"), "Not a directory"},
        {"a folder by the file's name", inFolder("taken.png"), "directory"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        ErrorBoxes boxes;
        saveAs(c.fileName, pngFilter);
        ASSERT_TRUE(boxes.waitFor(1));
        const QString text = boxes.shown().front().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot save \"") + c.fileName + "\": "))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.reason))) << text.toStdString();
    }
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(SavePicture, AWriteCutShortLeavesTheFileThereAsItWasAndNoTemporaryFile)
{
    const QString fileName = inFolder("kept.svg");
    {
        QFile old(fileName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the picture saved before");
    }
    ErrorBoxes boxes;
    {
        // A drawing is several kilobytes; a disk that fills after 1 KiB cuts it short.
        const FileSizeLimit limit(1024);
        saveAs(fileName, svgFilter);
    }
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_TRUE(boxes.shown().front().text.contains(QStringLiteral("File too large")))
        << boxes.shown().front().text.toStdString();
    EXPECT_EQ(contentsOf(fileName), QByteArray("the picture saved before"));
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("kept.svg")});
}

TEST_F(SavePicture, AFolderWithoutWritePermissionShowsTheReason)
{
    const QString locked = inFolder("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (access(locked.toLocal8Bit().constData(), W_OK) == 0)
        GTEST_SKIP() << "this user may write in a folder without write permission (root): the "
                        "missing-folder and file-for-a-folder cases cover the same path";
    ErrorBoxes boxes;
    saveAs(locked + QStringLiteral("/chart.png"), pngFilter);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_TRUE(boxes.shown().front().text.contains(QStringLiteral("Permission denied")))
        << boxes.shown().front().text.toStdString();
    EXPECT_TRUE(QDir(locked).isEmpty());
}

TEST_F(SavePicture, CancellingTheQuestionSavesNothing)
{
    ErrorBoxes boxes;
    saveAs(QString(), pngFilter);
    EXPECT_EQ(answers.questions.size(), 1u);
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(FileDialog, ANameTypedWithoutASuffixGetsTheChosenFileTypesSuffix)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString filtersShown;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        answer.stop();
        filtersShown = dialog->nameFilters().join(u'|');
        // The user picks SVG, the type above PDF, types a bare name and presses Enter.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (types == nullptr || name == nullptr) {
            dialog->reject();
            return;
        }
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Up);
        name->setFocus();
        name->setText(QStringLiteral("drawing"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start();
    const SaveAnswer chosen =
        askWithFileDialog(nullptr,
                          {QStringLiteral("Save Picture As"), pictureFilters(), pdfFilter,
                           folder.filePath(QStringLiteral("chart.pdf"))});
    EXPECT_EQ(filtersShown.toStdString(), pictureFilters().join(u'|').toStdString());
    EXPECT_EQ(chosen.selectedFilter.toStdString(), svgFilter.toStdString());
    EXPECT_EQ(chosen.fileName.toStdString(),
              folder.filePath(QStringLiteral("drawing.svg")).toStdString());
}

using SaveDuringARun = FromProcessStart;

TEST_F(SaveDuringARun, SavesThePictureAsItStandsAndTheRunGoesOnUndisturbed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TForm1 &window = **form;
    FileAnswers answers(window.saving());
    answers.answer = {folder.filePath(QStringLiteral("during.png")), pngFilter};
    QImage shownWhenAsked;
    int pointsWhenAsked = 0;
    answers.beforeAnswer = [&] {
        shownWhenAsked = rgb(window.Chart1->grab());
        pointsWhenAsked = window.Series3->Count();
    };
    // Ctrl+S once the run is half way, between two of its event passes.
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, &press, [&] {
        if (window.Series3->Count() < 500)
            return;
        press.stop();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    });
    press.start();
    form->clickRun();

    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_GE(pointsWhenAsked, 500);
    EXPECT_LT(pointsWhenAsked, 1000);
    EXPECT_EQ(window.Memo1->Lines(),
              linesAfter({"Result..."}, {resultLines(788, "3.15200", "0.33127")}));
    EXPECT_EQ(window.Series3->Count(), 1000);
    EXPECT_EQ(window.ProgressBar1->Position(), 0);
    const QImage saved = rgb(QImage(answers.answer.fileName));
    EXPECT_EQ(saved, shownWhenAsked);
    EXPECT_NE(saved, rgb(window.Chart1->grab())) << "the points after the save are not in it";
}

} // namespace

namespace {

TEST_F(SavePicture, AChartTooSmallToDrawGetsOneMessageWhateverTheFormat)
{
    // The window narrower than the panel of controls leaves the chart no pixels.
    ASSERT_TRUE(form.resizeTo(200, 400));
    ASSERT_EQ(form->Chart1->width(), 0);
    for (const QString &filter : pictureFilters()) {
        SCOPED_TRACE(filter.toStdString());
        ErrorBoxes boxes;
        saveAs(inFolder("tiny"), filter);
        ASSERT_TRUE(boxes.waitFor(1));
        const QString text = boxes.shown().front().text;
        const QString name = inFolder("tiny.") + filterSuffix(filter);
        EXPECT_EQ(text.toStdString(),
                  QStringLiteral("Cannot save \"%1\": the chart is too small to draw (0 by %2 "
                                 "pixels); make the window larger")
                      .arg(name)
                      .arg(form->Chart1->height())
                      .toStdString());
    }
    ErrorBoxes boxes;
    QTimer::singleShot(0, [this] { form->saving().copyPicture(); });
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_TRUE(boxes.shown().front().text.startsWith(
        QStringLiteral("Cannot copy the picture: the chart is too small to draw (0 by ")))
        << boxes.shown().front().text.toStdString();
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// The page's size in points, from its MediaBox.
QSizeF pdfPage(const QByteArray &pdf)
{
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

TEST_F(SavePicture, APdfPageIsAtMost14400PointsASideAndABiggerChartScaledToFit)
{
    // 0.75 points a pixel: the design's chart is a page of 516 by 541 points.
    saveAs(inFolder("design.pdf"), pdfFilter);
    const QSizeF design = pdfPage(contentsOf(inFolder("design.pdf")));
    EXPECT_NEAR(design.width(), form->Chart1->width() * 0.75, 1);
    EXPECT_NEAR(design.height(), form->Chart1->height() * 0.75, 1);

    // A chart of 19,600 pixels across would be a page of 14,700 points.
    ASSERT_TRUE(form.resizeTo(257 + 19602, 402));
    const QSize chart = form->Chart1->size();
    ASSERT_EQ(chart, QSize(19600, 400));
    saveAs(inFolder("wide.pdf"), pdfFilter);
    const QByteArray pdf = contentsOf(inFolder("wide.pdf"));
    const QSizeF page = pdfPage(pdf);
    EXPECT_NEAR(page.width(), 14400, 1);
    // The same picture, scaled: the page has the chart's proportions.
    EXPECT_NEAR(page.height(), 14400.0 * chart.height() / chart.width(), 1);
    // Its points at print resolution on the page as it is.
    // Its points at print resolution on the page as it is, in as many bands of rows as the
    // memory for one allows.
    const std::vector<PdfImage> images = imagesIn(pdf);
    ASSERT_FALSE(images.empty());
    const double printPixels = form->Chart1->ChartRect().width() * 0.75 *
        (14400.0 / (chart.width() * 0.75)) * pdfImageDpi / 72.0;
    for (const PdfImage &image : images) {
        EXPECT_GT(image.width, 0.8 * printPixels);
        EXPECT_LT(image.width, 1.2 * printPixels);
    }
}

// Counts the paints a widget gets.
class Paints : public QObject {
public:
    explicit Paints(QWidget &widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(SavePicture, ALongPictureShowsProgressTheWindowPaintsMeanwhileAndCancelSavesNothing)
{
    // Any picture takes long enough here.
    form->saving().setProgressDelay(0);
    Paints paints(*form->Chart1);
    QString label;
    bool windowModal = false;
    int paintsBefore = -1;
    bool cancelled = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        if (paintsBefore < 0) {
            label = box->labelText();
            windowModal = box->windowModality() == Qt::WindowModal;
            paintsBefore = paints.count;
            form->Chart1->update();
            return;
        }
        if (paints.count == paintsBefore)
            return;
        auto *cancel = box->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        cancelled = true;
        watch.stop();
    });
    watch.start();
    ErrorBoxes boxes;
    saveAs(inFolder("long.pdf"), pdfFilter);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(label.toStdString(), "Saving the picture as \u201clong.pdf\u201d\u2026");
    EXPECT_TRUE(windowModal);
    EXPECT_GT(paints.count, paintsBefore) << "the window painted while the picture was made";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(filesIn(folder).isEmpty());

    // Without a cancel it saves, and the box is gone.
    watch.disconnect();
    saveAs(inFolder("done.svg"), svgFilter);
    EXPECT_TRUE(contentsOf(inFolder("done.svg")).startsWith("<?xml"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
