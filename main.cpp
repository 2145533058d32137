// Tarnwell: live interface load of switches and routers over SNMP.
#include "ui/application_setup.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/qt_text.h"
#include "ui/quit_on_signal.h"
#include "util/number_format.h"

#include <QApplication>
#include <QLocale>
#include <QThreadPool>

#include <cstdlib>
#include <memory>

namespace {

// "-autostart", "--autostart" or "/autostart", letter case ignored.
bool HasAutoStartSwitch(const QStringList& AArguments)
{
    for (qsizetype i = 1; i < AArguments.size(); ++i) {
        for (const QString& form : {QStringLiteral("-autostart"), QStringLiteral("--autostart"), QStringLiteral("/autostart")})
            if (AArguments[i].compare(form, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// The user's decimal and time separators, for every number and time the program shows.
Util::TNumberFormat SystemNumberFormat()
{
    const QLocale locale = QLocale::system();
    Util::TNumberFormat format;
    format.DecimalSeparator = Ui::Std(locale.decimalPoint());
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    const qsizetype hour = time.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    for (qsizetype i = hour + 1; hour >= 0 && i < time.size(); ++i) {
        if (!time[i].isLetter()) {
            format.TimeSeparator = Ui::Std(QString(time[i]));
            break;
        }
    }
    return format;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Ui::SetUpApplication();
    Ui::QuitOnTermination();
    Util::SetNumberFormat(SystemNumberFormat());

    int result = 0;
    {
        Ui::TfrmMain window(std::make_shared<Ui::TQtDialogs>(), HasAutoStartSwitch(QApplication::arguments()));
        window.show();
        result = QApplication::exec();
    }
    // A load or a description change may still wait for a slow device; its result would be
    // dropped anyway, and the settings are saved, so the program ends without waiting for it.
    if (QThreadPool::globalInstance()->activeThreadCount() > 0)
        std::_Exit(result);
    return result;
}
