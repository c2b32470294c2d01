// The program keeps only the choices its user makes, in its own file: saving through the file
// dialog, in every kind of file, and running leave nothing in the user's configuration or data
// folders, while the dialog still starts where the user saved last in the session; a choice
// changed is kept in ~/.config/circle-area/circle-area.conf, taken up at the next start, and
// deleting the file gives back the design.
#include "ErrorBoxes.h"
#include "ShownForm.h"

#include "controls/WindowZoom.h"
#include "convergence/ConvergenceWindow.h"
#include "main/KeptChoices.h"
#include "run/ResultLanguageChoice.h"
#include "run/RunPacing.h"
#include "run/RunWatching.h"
#include "saving/SaveDialog.h"
#include "saving/WindowSaving.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <ostream>

namespace {

// Everything under `folder`, folders included.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Answers the next file dialog as a user does: picks the file type, types the name, presses
// Enter. Keeps the folder the dialog showed when it opened.
class DialogAnswer {
public:
    DialogAnswer(QString name, QString filter) : name_(std::move(name)), filter_(std::move(filter))
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { answer(); });
        timer_.start();
    }

    bool answered() const { return answered_; }
    const QString &startedIn() const { return startedIn_; }

private:
    void answer()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer_.stop();
        startedIn_ = dialog->directory().absolutePath();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) {
            dialog->reject();
            return;
        }
        dialog->selectNameFilter(filter_);
        name->setFocus();
        name->setText(name_);
        QTest::keyClick(name, Qt::Key_Return);
        answered_ = true;
    }

    QString name_;
    QString filter_;
    QTimer timer_;
    bool answered_ = false;
    QString startedIn_;
};

TEST(NoSettingsLeft, EveryKindOfSaveThroughTheFileDialogWritesNothingInTheUsersFolders)
{
    QTemporaryDir home;
    QTemporaryDir saveIn;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(saveIn.isValid());
    // Before anything asks where the user's folders are.
    const QString config = home.filePath(QStringLiteral(".config"));
    const QString data = home.filePath(QStringLiteral(".local/share"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(data));

    ShownForm form;
    ASSERT_TRUE(form.ready());
    form.runWith("300");
    ErrorBoxes boxes;
    struct Save {
        const char *name;
        const char *filter;
        bool results;
    };
    const Save saves[] = {
        {"chart", "PNG image (*.png)", false},
        {"chart2", "PNG image, twice the size (*.png)", false},
        {"chart4", "PNG image, four times the size (*.png)", false},
        {"drawing", "SVG drawing (*.svg)", false},
        {"document", "PDF document (*.pdf)", false},
        {"results", "Text (*.txt)", true},
        {"runs", "CSV, one row per run (*.csv)", true},
    };
    // The first question starts in the home folder; the user goes elsewhere, and each later
    // one starts where the last save went.
    QString expectedStart = home.path();
    for (const Save &save : saves) {
        SCOPED_TRACE(save.name);
        const QString name = saveIn.filePath(QString::fromLatin1(save.name));
        DialogAnswer answer(name, QString::fromLatin1(save.filter));
        if (save.results)
            form->saving().saveResults();
        else
            form->saving().savePicture();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(answer.startedIn(), expectedStart);
        expectedStart = saveIn.path();
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(QDir(saveIn.path()).entryList(QDir::Files).size(), 7)
        << QDir(saveIn.path()).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_EQ(everythingIn(home.path()).join(u' ').toStdString(),
              QStringList({config, home.filePath(QStringLiteral(".local")), data})
                  .join(u' ')
                  .toStdString());
}

TEST(KeptChoices, WrittenOnlyWhenTheUserChangesOneAndTakenUpAtTheNextStart)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString config = home.filePath(QStringLiteral(".config"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    ASSERT_TRUE(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/circle-area/circle-area.conf");

    {
        ShownForm form;
        form->KeepChoices();
        ASSERT_TRUE(form.ready());
        EXPECT_EQ(form->keptChoices()->fileName(), file);
        form.runWith("300");
        EXPECT_TRUE(everythingIn(config).isEmpty())
            << everythingIn(config).join(u' ').toStdString();

        form->watching().speedAction(100)->trigger();
        form->watching().keepRoundAction()->trigger();
        form->zoom().zoomInAction()->trigger();
        form->resultLanguage().languageAction(QStringLiteral("en"))->trigger();
        form->watching().readoutAction()->trigger();
        form->showConvergence();
        form->convergenceWindow().zoom().zoomOutAction()->trigger();
        form->pacing().setSpeed(RunPacing::fullSpeed);
    }
    EXPECT_EQ(
        everythingIn(config).join(u' ').toStdString(),
        QStringList({config + QStringLiteral("/circle-area"), file}).join(u' ').toStdString());
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(kept.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("speed=100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("keepCircleRound=true"))) << text.toStdString();
    kept.close();

    {
        ShownForm form;
        form->KeepChoices();
        EXPECT_EQ(form->pacing().speed(), 100);
        EXPECT_TRUE(form->Chart1->SquarePlot());
        EXPECT_DOUBLE_EQ(form->zoom().level(), 1.1);
        EXPECT_EQ(form->resultLanguage().language(), QStringLiteral("en"));
        EXPECT_FALSE(form->watching().readoutAction()->isChecked());
        form->showConvergence();
        EXPECT_DOUBLE_EQ(form->convergenceWindow().zoom().level(), 0.9);
        form->pacing().setSpeed(RunPacing::fullSpeed);
    }

    // Deleted, the design's defaults come back.
    ASSERT_TRUE(QFile::remove(file));
    {
        ShownForm form;
        form->KeepChoices();
        EXPECT_EQ(form->pacing().speed(), RunPacing::fullSpeed);
        EXPECT_FALSE(form->Chart1->SquarePlot());
        EXPECT_EQ(form->zoom().level(), 1.0);
        EXPECT_EQ(form->scale(), 1.0);
        EXPECT_EQ(form->resultLanguage().language(), QStringLiteral("ko"));
        EXPECT_TRUE(form->watching().readoutAction()->isChecked());
    }
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("/QtProject.conf")));
}

} // namespace
