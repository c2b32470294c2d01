// The start every window benchmark shares: the program's own main window, shown, headless
// unless told otherwise, so that figures from different machines compare.
#pragma once

#include "Application.h"
#include "main/Unit1.h"

#include <QtGlobal>

// Before the application object is made.
inline void preferHeadless()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Once the application object is made: the main window Form1, created and shown.
inline TForm1 *showMainWindow()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    Application->ProcessMessages();
    return Form1;
}
