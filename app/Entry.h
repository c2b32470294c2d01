// The program's entry sequence: initialise the application object, create the main window,
// run the event loop, and report whatever escapes those steps. It always returns 0.
#pragma once

#include "Application.h"
#include "Exception.h"

template <class TMainForm>
int WinMain(TMainForm *&mainForm)
{
    try {
        Application->Initialize();
        Application->CreateForm(mainForm);
        Application->Run();
    } catch (const Exception &error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(std::string()));
    }
    return 0;
}
