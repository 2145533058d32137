#pragma once

// The window's background work: included by the parts of the window that start workers.
#include "ui/main_form.h"
#include "ui/ui_thread.h"

#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace Ui {

template <typename TResult, typename TWork, typename TDone>
void TfrmMain::RunWorker(TWork AWork, std::string (*AErrorText)(const std::exception&), TDone ADone)
{
    const QPointer<TfrmMain> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(AWork), done = std::move(ADone), AErrorText] {
        TResult result{};
        std::optional<std::string> error;
        try {
            result = work();
        } catch (const std::exception& e) {
            error = AErrorText(e);
        } catch (...) {
            error = "Unbekannter Fehler";
        }
        PostToUiThread([self, done, result = std::move(result), error]() mutable {
            // Only the window that started the work takes its result.
            if (TfrmMain* window = MainWindow(); window != nullptr && window == self.data())
                window->Guarded([&] { done(*window, std::move(result), error); });
        });
    });
}

} // namespace Ui
