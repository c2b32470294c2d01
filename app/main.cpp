// The process entry of circle-area: the application object, then the entry sequence with the
// main window Form1.
#include "Application.h"
#include "Entry.h"
#include "main/Unit1.h"

#include <QDir>
#include <QIcon>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// While the window system starts, Qt ends the process with abort() when it cannot open a window
// (no display, say). Say so in one line and end like every other path of the program, with 0.
void startUpMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtFatalMsg) {
        std::fputs("circle-area: no window can be opened here (is there a display?)\n", stderr);
        std::_Exit(0);
    }
}

// How the desktop knows the program: the desktop file name ties the window to its entry and
// icon in the menu (on Wayland it is the window's application id), and the icon at each size
// built into the executable stands for the window where no icon theme provides it.
void presentToDesktop()
{
    TApplication::setDesktopFileName(QStringLiteral(CIRCLE_AREA_APP_ID));
    TApplication::setApplicationVersion(QStringLiteral(CIRCLE_AREA_VERSION));
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"));
    for (const QString &size : sizes.entryList())
        icon.addFile(sizes.filePath(size + QStringLiteral("/" CIRCLE_AREA_APP_ID ".png")));
    TApplication::setWindowIcon(icon);
}

} // namespace

int main(int, char **argv)
{
    qInstallMessageHandler(startUpMessage);
    TApplication application(argv);
    qInstallMessageHandler(nullptr);
    presentToDesktop();
    return WinMain(Form1);
}
