#pragma once

#include <QApplication>

// The application object. Any error that escapes an event handler ends up
// here and is shown in the standard error box; the message loop carries on.
class PromilogApplication : public QApplication {
    Q_OBJECT
public:
    PromilogApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
