#pragma once

#include <QFileDialog>

namespace Ui {

// Qt's own save dialog, alike on every desktop and German with Qt's translations. AFilter is a
// list of "text (patterns)" separated by ";;"; a pattern "*.*", the usual way to say all files,
// matches names without an extension too, and the suffix of the proposed name stays when the
// user picks it. The dialog starts in AFolder when that exists.
class TSaveFileDialog : public QFileDialog {
public:
    TSaveFileDialog(QWidget* AParent, const QString& AFilter, const QString& ADefaultSuffix, const QString& AFolder,
                    const QString& AProposedName);
};

} // namespace Ui
