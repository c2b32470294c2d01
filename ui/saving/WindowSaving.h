// What the window offers, beside its designed controls, to keep what a run shows: the chart's
// context menu and window shortcuts to copy its picture or save it as PNG, SVG or PDF, and
// "Save Results As…" added to the result list's own context menu, with a window shortcut too.
// It owns the records of the runs shown, which the results table is made of.
#pragma once

#include "run/RunRecords.h"
#include "saving/SaveDialog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QContextMenuEvent;
class QMenu;
class QWidget;
class TChart;
class TMemo;

class WindowSaving : public QObject {
public:
    // Adds the shortcuts to `window` and the menus to `chart` and `results`; changes no
    // control's properties, focus or tab order. Saves the results of the runs `runs` records.
    WindowSaving(QWidget &window, TChart &chart, TMemo &results, const RunRecords &runs);

    QAction *copyPictureAction() const { return copyPicture_; }
    QAction *savePictureAction() const { return savePicture_; }
    QAction *saveResultsAction() const { return saveResults_; }

    // An entry of the chart's context menu beside the pictures (a window of the runs, say),
    // after a separator; its shortcut, if any, is the caller's to add.
    void addToChartMenu(QAction *action) { chartMenuEntries_.append(action); }
    // Adds entries of another feature to the chart's context menu, after these.
    void addChartMenuSection(std::function<void(QMenu &)> add)
    {
        chartMenuSections_.push_back(std::move(add));
    }

    // How file names are asked for; askWithFileDialog unless replaced.
    void setAskFileName(AskSaveFileName ask) { ask_ = std::move(ask); }

    // How long, in milliseconds, a picture may take before its progress shows, with Cancel.
    void setProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }

    const RunRecords &runs() const { return runs_; }

    // The commands. An error shows the standard error box and leaves nothing behind.
    void copyPicture();
    void savePicture();
    void saveResults();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChartMenu(const QContextMenuEvent &event);
    void showResultsMenu(const QContextMenuEvent &event);
    // The picture's file, with progress and Cancel when it takes long; raises PictureCancelled
    // when the user cancels.
    QByteArray pictureFile(const PictureTarget &target);
    // Asks where to save; empty when the user cancelled. Remembers the folder and the filter.
    SaveAnswer ask(const QString &caption, const QStringList &filters, QString &lastFilter,
                   const QString &baseName);

    QWidget &window_;
    TChart &chart_;
    TMemo &results_;
    QAction *copyPicture_;
    QAction *savePicture_;
    QAction *saveResults_;
    AskSaveFileName ask_ = askWithFileDialog;
    int progressDelay_ = 500;
    const RunRecords &runs_;
    QList<QAction *> chartMenuEntries_;
    std::vector<std::function<void(QMenu &)>> chartMenuSections_;
    QString folder_;
    QString pictureFilter_;
    QString resultsFilter_;
};
