#include "ui/host_port.h"

#include <QRegularExpression>

namespace Ui {

THostPort SplitHostPort(const QString& AText)
{
    const QString text = AText.trimmed();
    // A colon inside the brackets belongs to the address; outside them only one may stand.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]*)\\](?::([0-9]+))?$"));
    static const QRegularExpression named(QStringLiteral("^([^:\\[\\]]+):([0-9]+)$"));
    if (const QRegularExpressionMatch match = bracketed.match(text); match.hasMatch())
        return {match.captured(1), match.hasCaptured(2) ? std::optional(match.captured(2)) : std::nullopt};
    if (const QRegularExpressionMatch match = named.match(text); match.hasMatch())
        return {match.captured(1), match.captured(2)};
    return {text, std::nullopt};
}

} // namespace Ui
