#pragma once

#include <QLabel>

namespace Ui {

// A one-line label that cuts text which does not fit with an ellipsis; text() stays whole.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

} // namespace Ui
