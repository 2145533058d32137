/*
 * Cancel sets the flag once and runs the stored callback, taken out so it runs only once; an
 * OnCancel after cancelling runs its callback at once.
 */
#include "exporter/cancel_signal.h"

#include <utility>

namespace Exporter {

void TCancelSignal::Cancel()
{
    const std::lock_guard guard(FLock);
    if (FFlag.exchange(true))
        return;
    if (FTold)
        std::exchange(FTold, nullptr)();
}

void TCancelSignal::OnCancel(std::function<void()> ATold)
{
    const std::lock_guard guard(FLock);
    if (FFlag.load() && ATold)
        ATold();
    else
        FTold = std::move(ATold);
}

} // namespace Exporter
