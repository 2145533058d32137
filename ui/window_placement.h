#pragma once

#include <QRect>
#include <QSize>

namespace Ui {

struct TWindowPlacement {
    QRect Geometry;    // the client area
    bool Maximized = false;
};

// Where a window that would like APreferred as its client size opens within a screen's
// available area: centred when it fits together with a window frame, otherwise covering the
// whole area and maximised, so that a window manager fits the frame in as well. It never
// gets smaller than AMinimum.
TWindowPlacement InitialPlacement(const QRect& AAvailable, const QSize& APreferred, const QSize& AMinimum);

} // namespace Ui
