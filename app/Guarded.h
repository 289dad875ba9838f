#pragma once

#include <exception>
#include <functional>

class QWidget;

// Shows an error that escaped an event handler the way the program's message
// loop treats every such error: in the standard error box, after which the
// program carries on. An error of unknown kind shows an empty message.
void showEscapedError(QWidget *parent, std::exception_ptr error);

// Runs a handler and shows an error escaping it. Returns false when the
// handler ended in an error.
bool runGuarded(QWidget *parent, const std::function<void()> &handler);
