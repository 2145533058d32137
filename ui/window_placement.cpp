#include "ui/window_placement.h"

namespace Ui {

namespace {

// Title bar and borders of a usual window frame, which is unknown before the window is shown.
constexpr QSize kFrameAllowance(16, 48);

} // namespace

TWindowPlacement InitialPlacement(const QRect& AAvailable, const QSize& APreferred, const QSize& AMinimum)
{
    const QSize wanted = APreferred.expandedTo(AMinimum);
    const QSize framed = wanted + kFrameAllowance;
    if (framed.width() <= AAvailable.width() && framed.height() <= AAvailable.height()) {
        QRect geometry(QPoint(), wanted);
        geometry.moveCenter(AAvailable.center());
        return {geometry, false};
    }
    return {QRect(AAvailable.topLeft(), AAvailable.size().expandedTo(AMinimum)), true};
}

} // namespace Ui
