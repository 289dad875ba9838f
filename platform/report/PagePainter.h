#pragma once

#include "report/PreparedReport.h"

#include <QPageLayout>

class QPainter;

// Draws a prepared page with the painter's origin at the paper's corner.
// Positions scale by the device's resolution; fonts are given in points so
// the device measures them with its own metrics.
void paintPage(QPainter &painter, const PreparedPage &page);

// The page's paper, without margins (the page's own layout carries them).
QPageLayout pageLayoutFor(const PreparedPage &page);
