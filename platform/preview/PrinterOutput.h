#pragma once

#include "report/PreparedReport.h"

class QPrinter;

// Sends the printer's page range (all pages by default) to the printer;
// false when the printer could not be started.
bool printPages(const PreparedReport &report, QPrinter &printer);
