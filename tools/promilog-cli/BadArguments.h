#pragma once

#include <QCommandLineParser>
#include <QString>

// Tells the operator why the command line was refused and how it is written;
// returns the exit status of bad input.
int badArguments(const QCommandLineParser &parser, const QString &usage);
