#include "app/Application.h"
#include "app/FirstStart.h"
#include "app/Guarded.h"
#include "app/Inputnumberunit.h"
#include "app/Loadunit.h"
#include "app/Mainunit.h"
#include "workplace/Session.h"

#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char **argv)
{
    PromilogApplication application(argc, argv);
    // Qt's own dialogs and menus (files, printing, the calendar, the edit
    // menu of a field) speak the program's language whatever the system
    // locale is; the locale itself stays the system's, since number and date
    // formats are read from it. Without the file they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(&qtTexts);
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
