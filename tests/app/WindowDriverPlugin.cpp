// A Qt generic plugin that the executable test loads into the real circle-area (named in
// QT_QPA_GENERIC_PLUGINS): it drives the window through its controls' names, as a user would,
// and writes what it saw to standard output for the test to read.
#include <QApplication>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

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

// What to do is read from CIRCLE_AREA_DRIVE: "close" closes the window at once; "run N, close"
// types N, presses Run and closes the window during the run's first event pass.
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
        const QString drive = qEnvironmentVariable("CIRCLE_AREA_DRIVE");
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
