#pragma once

#include "report/ReportTemplate.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Reads the template vocabulary: the constructs the engine uses are read,
// everything else is passed over. Throws ReportError with a message for the
// operator when the content is not a readable template.
std::unique_ptr<ReportTemplate> readTemplate(const QByteArray &content);
