#include "app/Application.h"
#include "app/FirstStart.h"
#include "app/Guarded.h"
#include "app/Inputnumberunit.h"
#include "app/Loadunit.h"
#include "app/Mainunit.h"
#include "app/QtTexts.h"
#include "app/StoreChoice.h"
#include "database/DatabaseError.h"
#include "workplace/DatabaseWording.h"
#include "workplace/Session.h"

#include <optional>

namespace {

// The store the settings name; a server address that cannot be read (the
// settings edited by hand) leaves the file, and the notice says why.
StoreLocation chosenStore(const locations::DatabaseFile &database, QString &notice)
{
    const std::unique_ptr<QSettings> settings = MainFormOptions::defaultSettings();
    std::optional<StoreLocation> store;
    try {
        store = StoreChoice::read(*settings, database.path).location();
    } catch (const DatabaseError &error) {
        notice = workplace::message(error);
        store = StoreLocation(database.path);
    }
    // Only the program's own database file is made on the first start.
    if (!store->isServer() && store->path() == StoreLocation(database.path).path()) {
        const QString created = createDatabaseOnFirstStart(database);
        if (!created.isEmpty())
            notice = notice.isEmpty() ? created : notice + QStringLiteral("; ") + created;
    }
    return *store;
}

} // namespace

int main(int argc, char **argv)
{
    PromilogApplication application(argc, argv);
    installQtTexts(application);
    runGuarded(nullptr, [&] {
        // Created in this order and kept until the end; the two dialogs are
        // only ever shown modally over the main window and keep their state.
        const locations::DatabaseFile database = locations::databaseFile();
        MainFormOptions options;
        options.databaseFile = database.path;
        workplace::Session session(chosenStore(database, options.startupNotice));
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
