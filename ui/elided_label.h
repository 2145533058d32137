#pragma once

#include <QColor>
#include <QLabel>

namespace Ui {

// A one-line label that cuts text which does not fit with an ellipsis; text() stays whole.
class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The start of the text that must never be cut: the label asks for its width as its minimum
    // (empty: any width will do).
    void SetWholePrefix(const QString& APrefix);
    // Draws the text from the character AFrom on in AColor, the rest in the label's colour
    // (AFrom < 0: all of it in the label's colour).
    void SetMarked(qsizetype AFrom, const QColor& AColor);
    qsizetype MarkedFrom() const { return FMarkedFrom; }
    QColor MarkColor() const { return FMarkColor; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QString FWholePrefix;
    qsizetype FMarkedFrom = -1;
    QColor FMarkColor;
};

} // namespace Ui
