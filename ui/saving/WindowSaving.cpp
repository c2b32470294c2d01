/*
 * Gives a window its commands for copying and saving the chart's picture and saving the results,
 * through three actions shared by keyboard shortcuts and two context menus. A save asks for a
 * name, derives the target from the answer, builds the whole contents in memory and only then
 * hands them to saveFile. Both saves share the remembered folder, while each keeps its own last
 * filter. Errors leave the handlers as exceptions, with the slots connected through
 * atSlotBoundary.
 */
#include "saving/WindowSaving.h"

#include "TChart.h"
#include "controls/Memo.h"
#include "controls/SlotBoundary.h"
#include "saving/ChartPicture.h"
#include "saving/ResultsFile.h"
#include "saving/SaveProgress.h"
#include "saving/SavedFile.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include <memory>
#include <new>

namespace {} // namespace

// The window is the parent and so deletes this object, which in turn owns the three actions.
WindowSaving::WindowSaving(QWidget &window, TChart &chart, TMemo &results, const RunRecords &runs)
    : QObject(&window),
      window_(window),
      chart_(chart),
      results_(results),
      copyPicture_(new QAction(QStringLiteral("Copy Picture"), this)),
      savePicture_(new QAction(QStringLiteral("Save Picture As\u2026"), this)),
      saveResults_(new QAction(QStringLiteral("Save Results As\u2026"), this)),
      runs_(runs),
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
    for (QAction *action : {copyPicture_, savePicture_, saveResults_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        // An action's shortcut works only while the action belongs to a widget, and the menus
        // exist just while they are open.
        window.addAction(action);
    }
    connect(copyPicture_, &QAction::triggered, this,
            atSlotBoundary(this, &WindowSaving::copyPicture));
    connect(savePicture_, &QAction::triggered, this,
            atSlotBoundary(this, &WindowSaving::savePicture));
    connect(saveResults_, &QAction::triggered, this,
            atSlotBoundary(this, &WindowSaving::saveResults));

    // A right click in the list lands on its viewport; the menu key, on the list itself.
    chart.installEventFilter(this);
    results.installEventFilter(this);
    results.viewport()->installEventFilter(this);
}

bool WindowSaving::eventFilter(QObject *watched, QEvent *event)
{
    // The cast below is valid only for this event type; everything else passes on to the widget
    // untouched.
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto &menuEvent = *static_cast<QContextMenuEvent *>(event);
    if (watched == &chart_) {
        showChartMenu(menuEvent);
        // True consumes the event, so the chart does not handle the same request again.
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
    // Built anew for each request, so entries and sections added since the last one appear. The
    // actions are owned elsewhere and outlive this menu.
    QMenu menu(&window_);
    menu.addAction(copyPicture_);
    menu.addAction(savePicture_);
    if (!chartMenuEntries_.isEmpty()) {
        menu.addSeparator();
        menu.addActions(chartMenuEntries_);
    }
    // Each section fills the menu in place and must not keep the reference, as the menu ends with
    // this function.
    for (const auto &add : chartMenuSections_)
        add(menu);
    menu.exec(event.globalPos());
}

void WindowSaving::showResultsMenu(const QContextMenuEvent &event)
{
    // The standard menu belongs to the caller, hence the unique_ptr; saveResults_ is only listed
    // in it and survives its deletion.
    const std::unique_ptr<QMenu> menu(results_.createStandardContextMenu(event.pos()));
    menu->addSeparator();
    menu->addAction(saveResults_);
    menu->exec(event.globalPos());
}

SaveAnswer WindowSaving::ask(const QString &caption, const QStringList &filters,
                             QString &lastFilter, const QString &baseName)
{
    // A picture saved as /tmp/plots/a.pdf under the PDF filter makes the next suggestion
    // /tmp/plots/chart.pdf. Cancelling changes neither the folder nor the filter.
    return askRemembering(ask_, &window_, caption, filters, lastFilter, folder_, baseName);
}

void WindowSaving::copyPicture()
{
    runWithMemoryErrorsAsExceptions([this] {
        QImage image;
        try {
            image = chartImage(chart_);
        } catch (const Exception &error) {
            // The chart's errors carry the reason alone, so the command is named here.
            throw Exception("Cannot copy the picture: " + error.Message());
        }
        // Reached only with a finished image: a failure above leaves the clipboard as it was.
        QGuiApplication::clipboard()->setImage(image);
    });
}

QByteArray WindowSaving::pictureFile(const PictureTarget &target)
{
    // A window-modal progress box once the picture takes longer than progressDelay_: the
    // window goes on painting between bands of points, and Cancel stops the picture there.
    SaveProgress box(window_, QStringLiteral("Save Picture"),
                     QStringLiteral("Saving the picture as \u201c%1\u201d\u2026")
                         .arg(QFileInfo(target.fileName).fileName()),
                     progressDelay_);
    // Holds the box by reference, which is sound because the picture is finished before this
    // function returns. The box is gone by then too, whether by return or exception, before the
    // caller writes the file or reports an error.
    const PictureProgress progress = [&box](double done) { return box.step(done); };
    return chartPictureFile(chart_, target.format, target.pngScale, progress);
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
        // Kept outside the try, as its error already comes from cannotSave and would otherwise
        // name the file twice. A wrong suffix is thus refused before any drawing starts.
        const PictureTarget target = pictureTarget(answer);
        QByteArray contents;
        try {
            contents = pictureFile(target);
        } catch (const PictureCancelled &) {
            // The user's own choice: nothing saved, nothing to say.
            return;
        } catch (const Exception &error) {
            throw cannotSave(target.fileName, QString::fromStdString(error.Message()));
        }
        // The file is touched only now, so a cancelled or failed picture leaves an existing one
        // unchanged.
        saveFile(window_, target.fileName, contents);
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
        // The two forms have different sources: CSV takes the recorded runs, text the lines in the
        // list. The suffix decides, so "a.csv" typed under the text filter still writes CSV.
        saveFile(window_, target.fileName,
                 target.csv ? resultsCsv(runs_.runs()) : resultsText(results_.Lines()));
    });
}
