#pragma once

#include <QSettings>

#include <functional>
#include <memory>

// Opens the program's settings; tests hand out a file of their own.
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;
