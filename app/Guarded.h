#pragma once

#include <functional>

class QWidget;

// Runs an event handler the way the program's message loop treats every
// handler: an error escaping it is shown in the standard error box and the
// program carries on. Returns false when the handler ended in an error.
bool runGuarded(QWidget *parent, const std::function<void()> &handler);
