#pragma once

#include <QString>

#include <optional>

namespace Ui {

// The host field's text: a host, or a host with the port typed after it.
struct THostPort {
    QString Host;
    std::optional<QString> Port;   // the digits after the colon
};

// "host:port" and "[address]:port" give the host and the port's digits, "[address]" the address
// alone; anything else, a bare IPv6 address among it, is the host as it stands. Blanks around
// the text do not count.
THostPort SplitHostPort(const QString& AText);

} // namespace Ui
