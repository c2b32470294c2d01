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

void say(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); }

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

// What to do is read from CIRCLE_AREA_DRIVE: "close" closes the window at once; "run N, close"
// types N, presses Run and closes the window during the run's first event pass. Either may
// follow "identify, ", which first says how the program presents itself to the desktop.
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
        QWidget *form = mainWindow();
        if (form == nullptr) {
            say(QStringLiteral("no window named Form1"));
            QApplication::quit();
            return;
        }
        say(QStringLiteral("layout: ") +
            (form->layoutDirection() == Qt::LeftToRight ? QStringLiteral("left to right")
                                                        : QStringLiteral("right to left")));
        QString drive = qEnvironmentVariable("CIRCLE_AREA_DRIVE");
        const QLatin1String identify("identify, ");
        if (drive.startsWith(identify)) {
            sayIdentity();
            drive.remove(0, identify.size());
        }
        if (!drive.startsWith(QLatin1String("run "))) {
            form->close();
            return;
        }
        form->findChild<QLineEdit *>(QStringLiteral("edtNumbers"))
            ->setText(drive.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(',')));
        QTimer::singleShot(0, this, [form] {
            const auto *memo = form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
            const auto *bar = form->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
            say(QStringLiteral("closing with %1 line(s) shown and the progress maximum at %2")
                    .arg(memo->blockCount())
                    .arg(bar->maximum()));
            form->close();
        });
        form->findChild<QPushButton *>(QStringLiteral("btnRun"))->click();
        say(QStringLiteral("the run has ended"));
    }

    void reportResults()
    {
        if (QWidget *form = mainWindow())
            say(form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText());
    }
};

} // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "WindowDriverPlugin.json")

public:
    QObject *create(const QString &, const QString &) override { return new WindowDriver; }
};

#include "WindowDriverPlugin.moc"
