#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace Ui {

// The core libraries speak UTF-8 std::string; the widgets speak QString.
inline QString Q(std::string_view AText)
{
    return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
}

inline std::string Std(const QString& AText)
{
    return AText.toStdString();
}

} // namespace Ui
