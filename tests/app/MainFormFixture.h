#pragma once

#include "DatabaseFixture.h"

#include "app/Inputnumberunit.h"
#include "app/Loadunit.h"
#include "app/Mainunit.h"
#include "workplace/Session.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A main window on a session over a database and a settings file in a
// temporary folder, with the number dialog and the load window as start-up
// creates them. A window made again after resetting `form` gets a fresh
// session, as a program started again would.
class MainFormFixture {
public:
    explicit MainFormFixture(const QList<TestRow> &rows = {}, bool createDatabase = true)
    {
        if (createDatabase)
            dbfixture::create(databasePath(), rows);
    }

    QString databasePath() const { return dir.filePath(QStringLiteral("prom.mdb")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("Promilog.ini")); }
    QString backupFolder() const { return dir.filePath(QStringLiteral("backups")); }
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    }

    TMainForm &window()
    {
        if (!form) {
            session.reset();
            session = std::make_unique<workplace::Session>(store.isEmpty() ? databasePath() : store);
            MainFormOptions options;
            options.templatePath = dir.filePath(QStringLiteral("report.fr3"));
            const QString ini = settingsPath();
            options.settings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
            options.today = [this] { return today; };
            options.backupFolder = backupFolder();
            options.databaseFile = databasePath();
            form = std::make_unique<TMainForm>(*session, options);
            form->InputNumberForm = new TInputNumberForm(form.get());
            TMainForm *main = form.get();
            form->LoadForm = new TLoadForm(*session, [main] { return main->openSettings(); }, main);
        }
        return *form;
    }

    // Shows the window and waits until its activation sequence has run.
    [[nodiscard]] bool show()
    {
        TMainForm &main = window();
        main.show();
        return QTest::qWaitFor([&] { return main.activationDone(); }, 10000);
    }

    QTemporaryDir dir;
    // A server's URI to open instead of the file.
    QString store;
    QDate today = QDate(2024, 3, 1);
    // The window goes before its session.
    std::unique_ptr<workplace::Session> session;
    std::unique_ptr<TMainForm> form;
};
