/*
 * Puts copying and saving of the chart and the results on shortcuts and context menus. A save goes
 * through ask(), which turns the remembered folder and filter into a suggested name, calls ask_
 * and remembers what was chosen. The answer then becomes a target with a definite file name and
 * format, and the finished content goes to saveFile(). An empty file name stands for a cancelled
 * question and ends the command quietly. The menus and the shortcuts share the same three actions,
 * so both run the same handlers.
 */
#include "WindowSaving.h"

#include "Memo.h"
#include "ResultsFile.h"
#include "SavedFile.h"
#include "TChart.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>

#include <memory>
#include <new>

namespace {

struct PictureFilter {
    const char *text;
    PictureFormat format;
    int pngScale;
};

// The texts serve as keys too: pictureTarget() finds the scale by comparing the chosen filter with
// them. The first row is the choice offered until the user picks another.
constexpr PictureFilter pictureFilterTable[] = {
    {"PNG image (*.png)", PictureFormat::Png, 1},
    {"PNG image, twice the size (*.png)", PictureFormat::Png, 2},
    {"PNG image, four times the size (*.png)", PictureFormat::Png, 4},
    {"SVG drawing (*.svg)", PictureFormat::Svg, 1},
    {"PDF document (*.pdf)", PictureFormat::Pdf, 1},
};

// "PNG image (*.png)" -> "png".
QString filterSuffix(const QString &filter)
{
    // The capture stops at a space or a closing parenthesis, so a filter listing several patterns
    // gives its first suffix. A filter without such a pattern gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

// Completes a name that has no suffix: with the PNG filter both "chart" and "chart." become
// "chart.png", while "chart.svg" stays as typed.
QString withSuffix(const QString &fileName, const QString &filter)
{
    const QString suffix = filterSuffix(filter);
    if (!QFileInfo(fileName).suffix().isEmpty() || suffix.isEmpty())
        return fileName;
    return fileName + (fileName.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
        suffix;
}

// Runs a command. Its errors leave the handler like every handler's, for the application's error
// box; running out of memory becomes such an error too.
template <class Command>
void runWithMemoryErrorsAsExceptions(Command command)
{
    try {
        command();
    } catch (const std::bad_alloc &) {
        throw Exception("Not enough memory for this: nothing was saved or copied");
    }
}

} // namespace

QStringList pictureFilters()
{
    QStringList filters;
    for (const PictureFilter &filter : pictureFilterTable)
        filters << QString::fromLatin1(filter.text);
    return filters;
}

QStringList resultsFilters()
{
    return {QStringLiteral("Text (*.txt)"), QStringLiteral("CSV, one row per run (*.csv)")};
}

// The suffix of the name decides the format, not the filter: "chart.svg" typed under a PNG filter
// is saved as SVG. A name with another suffix raises an error before anything is drawn or written.
PictureTarget pictureTarget(const SaveAnswer &answer)
{
    PictureTarget target;
    target.fileName = withSuffix(answer.fileName, answer.selectedFilter);
    const QString suffix = QFileInfo(target.fileName).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        target.format = PictureFormat::Png;
        // Three rows share the suffix png, so only the filter's text tells their scales apart.
        // When a .png name was typed under the SVG or PDF filter no row matches, and the target
        // keeps its default scale.
        for (const PictureFilter &filter : pictureFilterTable)
            if (answer.selectedFilter == QLatin1String(filter.text) &&
                filter.format == PictureFormat::Png)
                target.pngScale = filter.pngScale;
    } else if (suffix == QLatin1String("svg")) {
        target.format = PictureFormat::Svg;
    } else if (suffix == QLatin1String("pdf")) {
        target.format = PictureFormat::Pdf;
    } else {
        throw cannotSave(target.fileName,
                         QStringLiteral("a picture is saved as PNG, SVG or PDF; give the name the "
                                        "suffix .png, .svg or .pdf"));
    }
    return target;
}

ResultsTarget resultsTarget(const SaveAnswer &answer)
{
    ResultsTarget target;
    target.fileName = withSuffix(answer.fileName, answer.selectedFilter);
    // Only the suffix csv, in upper or lower case, selects CSV; under other names the results are
    // saved as text.
    target.csv =
        QFileInfo(target.fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    return target;
}

SaveAnswer askWithFileDialog(QWidget *parent, const SaveQuestion &question)
{
    QFileDialog dialog(parent, question.caption, question.fileName);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(question.filters);
    dialog.selectNameFilter(question.selectedFilter);
    // The dialog adds this suffix to a name typed without one. It has to follow the filter, hence
    // the connection below that sets it again at each change.
    dialog.setDefaultSuffix(filterSuffix(question.selectedFilter));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); });
    // A cancelled dialog gives an answer with an empty file name, which ask() and the save
    // commands check for.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}

// The window owns this object and this object owns the actions, so they go when the window goes.
// The chart and the results are held by reference and have to exist for as long as events and
// commands arrive.
WindowSaving::WindowSaving(QWidget &window, TChart &chart, TMemo &results)
    : QObject(&window),
      window_(window),
      chart_(chart),
      results_(results),
      copyPicture_(new QAction(QStringLiteral("Copy Picture"), this)),
      savePicture_(new QAction(QStringLiteral("Save Picture As\u2026"), this)),
      saveResults_(new QAction(QStringLiteral("Save Results As\u2026"), this)),
      folder_(QDir::homePath()),
      pictureFilter_(pictureFilters().front()),
      resultsFilter_(resultsFilters().front())
{
    copyPicture_->setObjectName(QStringLiteral("copyPicture"));
    savePicture_->setObjectName(QStringLiteral("savePicture"));
    saveResults_->setObjectName(QStringLiteral("saveResults"));
    // Ctrl+C copies text in the boxes; the picture takes Shift as well.
    copyPicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    savePicture_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveResults_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Adding the actions to the window makes their shortcuts work wherever the focus is in it,
    // without a menu having been opened.
    for (QAction *action : {copyPicture_, savePicture_, saveResults_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        window.addAction(action);
    }
    connect(copyPicture_, &QAction::triggered, this, &WindowSaving::copyPicture);
    connect(savePicture_, &QAction::triggered, this, &WindowSaving::savePicture);
    connect(saveResults_, &QAction::triggered, this, &WindowSaving::saveResults);

    // A right click in the list lands on its viewport; the menu key, on the list itself.
    chart.installEventFilter(this);
    results.installEventFilter(this);
    results.viewport()->installEventFilter(this);
}

// Returning true keeps the event from the widget, so no second menu of its own follows the one
// shown here. Other events pass through untouched.
bool WindowSaving::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto &menuEvent = *static_cast<QContextMenuEvent *>(event);
    if (watched == &chart_) {
        showChartMenu(menuEvent);
        return true;
    }
    if (watched == &results_ || watched == results_.viewport()) {
        showResultsMenu(menuEvent);
        return true;
    }
    return false;
}

void WindowSaving::showChartMenu(const QContextMenuEvent &event)
{
    // The menu lives only for this call, but the actions are owned by this object and outlast it.
    QMenu menu(&window_);
    menu.addAction(copyPicture_);
    menu.addAction(savePicture_);
    menu.exec(event.globalPos());
}

void WindowSaving::showResultsMenu(const QContextMenuEvent &event)
{
    // The caller owns the menu that the list creates, hence the unique_ptr. Deleting it leaves
    // saveResults_ alone, since that action has another parent.
    const std::unique_ptr<QMenu> menu(results_.createStandardContextMenu(event.pos()));
    menu->addSeparator();
    menu->addAction(saveResults_);
    menu->exec(event.globalPos());
}

// lastFilter is the caller's own member, so pictures and results each remember their filter, while
// folder_ is common to both. With "PNG image (*.png)" and the base name "chart", the suggestion is
// chart.png in the last folder used, at first the home folder.
SaveAnswer WindowSaving::ask(const QString &caption, const QStringList &filters,
                             QString &lastFilter, const QString &baseName)
{
    const QString suggested =
        QDir(folder_).filePath(baseName + QLatin1Char('.') + filterSuffix(lastFilter));
    SaveAnswer answer = ask_(&window_, {caption, filters, lastFilter, suggested});
    // A cancelled question leaves the remembered folder and filter as they were.
    if (answer.fileName.isEmpty())
        return {};
    folder_ = QFileInfo(answer.fileName).absolutePath();
    // A filter that was not offered is not remembered, so the next suggestion still gets its
    // suffix from a known one.
    if (filters.contains(answer.selectedFilter))
        lastFilter = answer.selectedFilter;
    return answer;
}

void WindowSaving::copyPicture()
{
    runWithMemoryErrorsAsExceptions(
        [this] { QGuiApplication::clipboard()->setImage(chartImage(chart_)); });
}

void WindowSaving::savePicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        // While the dialog is open a run in progress waits beneath it, so the picture saved is
        // the one shown when the user asked.
        const SaveAnswer answer = ask(QStringLiteral("Save Picture As"), pictureFilters(),
                                      pictureFilter_, QStringLiteral("chart"));
        if (answer.fileName.isEmpty())
            return;
        const PictureTarget target = pictureTarget(answer);
        // The picture is complete before saveFile() is entered, so an error while drawing it comes
        // before any writing.
        saveFile(target.fileName, chartPictureFile(chart_, target.format, target.pngScale));
    });
}

void WindowSaving::saveResults()
{
    runWithMemoryErrorsAsExceptions([this] {
        const SaveAnswer answer = ask(QStringLiteral("Save Results As"), resultsFilters(),
                                      resultsFilter_, QStringLiteral("results"));
        if (answer.fileName.isEmpty())
            return;
        const ResultsTarget target = resultsTarget(answer);
        // The two formats have different sources: CSV is built from the recorded runs, text from
        // the lines now in the list.
        saveFile(target.fileName,
                 target.csv ? resultsCsv(runs_.runs()) : resultsText(results_.Lines()));
    });
}
