/*
 * Turns any escaped exception into the standard error box. Database errors get the workplace
 * wording, other std::exceptions their what() text read as UTF-8, and anything else an empty
 * message.
 */
#include "app/Guarded.h"

#include "database/DatabaseError.h"
#include "messages/Messages.h"
#include "workplace/DatabaseWording.h"

void showEscapedError(QWidget *parent, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &databaseError) {
        messages::showStandardError(parent, workplace::message(databaseError));
    } catch (const std::exception &otherError) {
        messages::showStandardError(parent, QString::fromUtf8(otherError.what()));
    } catch (...) {
        messages::showStandardError(parent, QString());
    }
}

bool runGuarded(QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // The box is parented to the caller's widget, and the error is not rethrown.
        showEscapedError(parent, std::current_exception());
    }
    return false;
}
