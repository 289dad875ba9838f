#pragma once

class QCoreApplication;

// Qt's own dialogs and menus (files, printing, the calendar, the edit menu of
// a field) speak the program's language whatever the system locale is; the
// locale itself stays the system's, since number and date formats are read
// from it. Without Qt's Russian file they stay in English, apart from the few
// texts the program carries itself.
void installQtTexts(QCoreApplication &application);
