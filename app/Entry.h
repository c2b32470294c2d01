// The program's entry sequence: initialise the application object, create the main window,
// run the event loop, and report whatever escapes those steps. It always returns 0; closing the
// window during a run ends it quietly, with nothing to report.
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
    } catch (const TApplication::Abandon &) {
        // Closing, not a failure; the loop does not let it out, but nothing else may report it.
    } catch (const Exception &error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(std::string()));
    }
    return 0;
}
