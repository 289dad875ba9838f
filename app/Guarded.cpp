#include "app/Guarded.h"

#include "database/DatabaseError.h"
#include "messages/Messages.h"

#include <exception>

bool runGuarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const DatabaseError &error) {
        messages::showStandardError(parent, error.message());
    } catch (const std::exception &error) {
        messages::showStandardError(parent, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // Nothing is known about the error: the box shows an empty message.
        messages::showStandardError(parent, QString());
    }
    return false;
}
