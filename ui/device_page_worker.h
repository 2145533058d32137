#pragma once

// A page's background work: included by the parts of the page that start workers.
#include "ui/device_page.h"
#include "ui/ui_thread.h"

#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace Ui {

template <typename TResult, typename TWork, typename TDone>
void TDevicePage::RunWorker(TWork AWork, std::string (*AErrorText)(const std::exception&), TDone ADone)
{
    const QPointer<TDevicePage> self(this);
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
            // Only while the page that started the work is still there.
            if (TDevicePage* page = self.data())
                page->Guarded([&] { done(*page, std::move(result), error); });
        });
    });
}

} // namespace Ui
