// A Qt generic plugin that the executable test loads into the real circle-area (named in
// QT_QPA_GENERIC_PLUGINS): it drives the window through its controls' names, as a user would,
// and writes what it saw to standard output for the test to read.
#include <QApplication>
#include <QGenericPlugin>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

QWidget *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("Form1"))
            return widget;
    return nullptr;
}

// Flushed at once: the test reads the lines while the program runs.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// How the program presents itself to the desktop: its desktop file name, its version and the
// sizes of its window icon.
void sayIdentity()
{
    say(QStringLiteral("desktop file name: ") + QGuiApplication::desktopFileName());
    say(QStringLiteral("version: ") + QCoreApplication::applicationVersion());
    QList<QSize> available = QGuiApplication::windowIcon().availableSizes();
    std::sort(available.begin(), available.end(),
              [](QSize a, QSize b) { return a.width() < b.width(); });
    QStringList sizes;
    for (const QSize &size : available)
        sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    say(QStringLiteral("window icon: ") +
        (sizes.isEmpty() ? QStringLiteral("none") : sizes.join(QLatin1Char(' '))));
}

// What to do is read from CIRCLE_AREA_DRIVE, steps separated by ", ":
// - "run N": types N (commas dropped) and presses Run; the next step happens inside the run;
// - "close": closes the window, as its close button does;
// - "quit": asks the application to quit, as the desktop does when the session ends;
// - "identify": says how the program presents itself to the desktop;
// - "grab": maps all the address space the process's limits leave (as if other work took the
//   memory meanwhile), and goes on once an error box has shown.
// Every error box is read ("box: " and its text), whatever was grabbed is given back, and the
// box is closed; a step after a run that failed happens then (the box shows before the click on
// Run returns).
// A step after a run happens at the run's first event pass; ending in "after T ms", it waits that
// long inside the run (until the first event pass after that); beginning with "then ", it waits
// for the run to end.
class WindowDriver : public QObject {
public:
    WindowDriver()
    {
        QTimer::singleShot(0, this, &WindowDriver::start);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowDriver::reportResults);
        connect(&boxWatch_, &QTimer::timeout, this, &WindowDriver::readBox);
        boxWatch_.start(20);
    }

private:
    void start()
    {
        form_ = mainWindow();
        if (form_ == nullptr) {
            say(QStringLiteral("no window named Form1"));
            QApplication::quit();
            return;
        }
        say(QStringLiteral("layout: ") +
            (form_->layoutDirection() == Qt::LeftToRight ? QStringLiteral("left to right")
                                                         : QStringLiteral("right to left")));
        steps_ = qEnvironmentVariable("CIRCLE_AREA_DRIVE").split(QStringLiteral(", "));
        perform(0);
    }

    void perform(int step)
    {
        if (step >= steps_.size())
            return;
        static const QRegularExpression delayed(QStringLiteral(" after (\\d+) ms$"));
        static const QString afterTheRun = QStringLiteral("then ");
        QString what = steps_[step];
        what.remove(delayed);
        if (what.startsWith(afterTheRun))
            what.remove(0, afterTheRun.size());
        const QStringList words = what.split(QLatin1Char(' '));
        if (words.front() == QLatin1String("identify")) {
            sayIdentity();
            perform(step + 1);
            return;
        }
        if (words.front() == QLatin1String("grab")) {
            grab();
            resumeAt_ = step + 1;
            return;
        }
        if (words.front() == QLatin1String("run")) {
            form_->findChild<QLineEdit *>(QStringLiteral("edtNumbers"))
                ->setText(QString(words.value(1)).remove(QLatin1Char(',')));
            const QString next = steps_.value(step + 1);
            const bool nextInside = !next.isEmpty() && !next.startsWith(afterTheRun);
            if (nextInside) {
                const QRegularExpressionMatch delay = delayed.match(next);
                QTimer::singleShot(delay.hasMatch() ? delay.captured(1).toInt() : 0, this,
                                   [this, step] { perform(step + 1); });
            }
            const int boxesBefore = boxesRead_;
            form_->findChild<QPushButton *>(QStringLiteral("btnRun"))->click();
            // A run abandoned for the closing left the window closed; one that failed showed
            // its error box, read by now, before the click returned.
            if (!form_->isVisible())
                return;
            if (boxesRead_ != boxesBefore) {
                if (!nextInside)
                    perform(step + 1);
                return;
            }
            say(QStringLiteral("the run has ended"));
            if (!nextInside)
                perform(step + 1);
            return;
        }
        const bool quit = words.front() == QLatin1String("quit");
        const auto *memo = form_->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        const auto *bar = form_->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
        say(QStringLiteral("%1 with %2 line(s) shown and the progress maximum at %3")
                .arg(quit ? QStringLiteral("quitting") : QStringLiteral("closing"))
                .arg(memo->blockCount())
                .arg(bar->maximum()));
        say(bar->value() > 0 ? QStringLiteral("a run is under way")
                             : QStringLiteral("no run is under way"));
        if (quit)
            QApplication::quit();
        else
            form_->close();
        say(form_->isVisible() ? QStringLiteral("the window is still shown")
                               : QStringLiteral("the window is closed"));
    }

    // Halves the size asked for at every refusal, down to a page.
    void grab()
    {
        for (std::size_t size = std::size_t(1) << 40; size >= 4096;) {
            void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (block == MAP_FAILED) {
                size /= 2;
                continue;
            }
            grabbed_.push_back({block, size});
        }
    }

    void readBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        for (const Grabbed &block : grabbed_)
            munmap(block.memory, block.size);
        grabbed_.clear();
        say(QStringLiteral("box: ") + box->text());
        ++boxesRead_;
        box->done(QMessageBox::Ok);
        if (resumeAt_ >= 0)
            QTimer::singleShot(0, this,
                               [this, step = std::exchange(resumeAt_, -1)] { perform(step); });
    }

    void reportResults()
    {
        if (QWidget *form = mainWindow())
            say(form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText());
    }

    QWidget *form_ = nullptr;
    QStringList steps_;
    QTimer boxWatch_;
    // The step to go on with once an error box has shown; -1 for none.
    int resumeAt_ = -1;
    int boxesRead_ = 0;
    struct Grabbed {
        void *memory;
        std::size_t size;
    };
    std::vector<Grabbed> grabbed_;
};

} // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowDriverPlugin.json")

public:
    QObject *create(const QString &, const QString &) override { return new WindowDriver; }
};

#include "WindowDriverPlugin.moc"
