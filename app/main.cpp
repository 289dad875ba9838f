#include "app/Application.h"
#include "app/FirstStart.h"
#include "app/Guarded.h"
#include "app/Inputnumberunit.h"
#include "app/Loadunit.h"
#include "app/Mainunit.h"
#include "app/QtTexts.h"
#include "workplace/Session.h"

int main(int argc, char **argv)
{
    PromilogApplication application(argc, argv);
    installQtTexts(application);
    runGuarded(nullptr, [&] {
        // Created in this order and kept until the end; the two dialogs are
        // only ever shown modally over the main window and keep their state.
        const locations::DatabaseFile database = locations::databaseFile();
        MainFormOptions options;
        options.startupNotice = createDatabaseOnFirstStart(database);
        workplace::Session session(database.path);
        TMainForm mainForm(session, options);
        auto *inputNumberForm = new TInputNumberForm(&mainForm);
        auto *loadForm = new TLoadForm(session, [&mainForm] { return mainForm.openSettings(); }, &mainForm);
        mainForm.InputNumberForm = inputNumberForm;
        mainForm.LoadForm = loadForm;
        mainForm.show();
        application.exec();
    });
    return 0;
}
