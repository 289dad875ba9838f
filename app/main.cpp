#include "app/Application.h"
#include "app/Guarded.h"
#include "app/Inputnumberunit.h"
#include "app/Loadunit.h"
#include "app/Mainunit.h"

int main(int argc, char **argv)
{
    PromilogApplication application(argc, argv);
    runGuarded(nullptr, [&] {
        // Created in this order and kept until the end; the two dialogs are
        // only ever shown modally over the main window and keep their state.
        TMainForm mainForm;
        auto *inputNumberForm = new TInputNumberForm(&mainForm);
        auto *loadForm = new TLoadForm(&mainForm);
        mainForm.InputNumberForm = inputNumberForm;
        mainForm.LoadForm = loadForm;
        mainForm.show();
        application.exec();
    });
    return 0;
}
