/*
 * Wraps delivery of every event in a catch-all, so an exception escaping any handler is shown in
 * the standard error box and the event loop keeps running.
 */
#include "app/Application.h"

#include "app/Guarded.h"
#include "messages/Messages.h"

PromilogApplication::PromilogApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QString::fromUtf8(messages::ApplicationTitle));
    setOrganizationName(QStringLiteral("korvel"));
}

bool PromilogApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showEscapedError(activeWindow(), std::current_exception());
    }
    // After an error, the event is reported as not handled.
    return false;
}
