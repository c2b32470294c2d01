// A Qt generic plugin that the executable test loads into the real circle-area (named in
// QT_QPA_GENERIC_PLUGINS): it drives the window through its controls' names, as a user would,
// and writes what it saw to standard output for the test to read.
#include <QApplication>
#include <QGenericPlugin>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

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
// - "identify": says how the program presents itself to the desktop.
// A step after a run happens at the run's first event pass; ending in "after T ms", it waits that
// long inside the run (until the first event pass after that); beginning with "then ", it waits
// for the run to end.
class WindowDriver : public QObject {
public:
    WindowDriver()
    {
        QTimer::singleShot(0, this, &WindowDriver::start);
        connect(qApp, &QCoreApplication::aboutToQuit, this, &WindowDriver::reportResults);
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
            form_->findChild<QPushButton *>(QStringLiteral("btnRun"))->click();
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

    void reportResults()
    {
        if (QWidget *form = mainWindow())
            say(form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText());
    }

    QWidget *form_ = nullptr;
    QStringList steps_;
};

} // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowDriverPlugin.json")

public:
    QObject *create(const QString &, const QString &) override { return new WindowDriver; }
};

#include "WindowDriverPlugin.moc"
