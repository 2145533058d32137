#include "ui/save_file_dialog.h"

#include <QDir>

namespace Ui {

namespace {

// Qt shows a filter's text and takes its patterns from the last parentheses; with the details
// hidden it shows the text before them. So every filter is shown as written, followed by the
// patterns Qt is to use, in which "*.*" becomes "*".
QStringList WithMatchingPatterns(const QString& AFilter)
{
    QStringList filters;
    for (const QString& filter : AFilter.split(QStringLiteral(";;"))) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        QStringList patterns = open >= 0 && close > open
                                   ? filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                   : QStringList{QStringLiteral("*")};
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        filters << filter + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

} // namespace

TSaveFileDialog::TSaveFileDialog(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix,
                                 const QString& AFolder, const QString& AProposedName)
    : QFileDialog(AParent)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setAcceptMode(QFileDialog::AcceptSave);
    setNameFilters(WithMatchingPatterns(AFilter));
    setDefaultSuffix(ADefaultSuffix);
    if (!AFolder.isEmpty() && QDir(AFolder).exists())
        setDirectory(AFolder);
    selectFile(AProposedName);
}

} // namespace Ui
