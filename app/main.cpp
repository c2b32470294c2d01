// The process entry of circle-area: the application object, then the entry sequence with the
// main window Form1.
#include "Application.h"
#include "Entry.h"
#include "Unit1.h"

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

} // namespace

int main(int, char **argv)
{
    qInstallMessageHandler(startUpMessage);
    TApplication application(argv);
    qInstallMessageHandler(nullptr);
    return WinMain(Form1);
}
