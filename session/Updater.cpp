/*
 * Mirrors the update service's state and signals only when a value differs from the one held.
 */
#include "session/Updater.h"

#include <QMetaObject>

#include <utility>

namespace moravel {

Updater::MakeService Updater::standardService()
{
    return [](UpdateUserDriverDelegate &delegate) { return std::make_unique<SoftwareUpdater>(delegate); };
}

// The delegate is a member declared before the service, so it already exists when makeService
// receives it.
Updater::Updater(MakeService makeService, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_reminderDelegate(clock)
    , m_controller(makeService(m_reminderDelegate))
{
    m_checksAutomatically = m_controller->automaticallyChecksForUpdates();
    m_reminderDelegate.setUpdater(this);
    // The service may report from any thread: each report becomes a call on the main thread,
    // the first one with the value it has now.
    connect(m_controller.get(), &SoftwareUpdater::canCheckForUpdatesChanged, this,
            [this](bool canCheck) { setCanCheck(canCheck); }, Qt::QueuedConnection);
    // The value is read here but applied once the event loop runs, so canCheck() stays false
    // through construction and slots connected right after it still hear the first change.
    QMetaObject::invokeMethod(
        this, [this, canCheck = m_controller->canCheckForUpdates()] { setCanCheck(canCheck); },
        Qt::QueuedConnection);
}

Updater::~Updater() = default;

void Updater::setChecksAutomatically(bool checks)
{
    // Compared before the member is overwritten below.
    const bool changed = checks != m_checksAutomatically;
    m_checksAutomatically = checks;
    m_controller->setAutomaticallyChecksForUpdates(checks);
    if (changed)
        emit checksAutomaticallyChanged();
}

void Updater::checkForUpdates()
{
    m_controller->checkForUpdates();
}

void Updater::setCanCheck(bool canCheck)
{
    // A first report of false matches the initial false and emits nothing.
    if (canCheck == m_canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckChanged();
}

void Updater::setReminder(const UpdateReminder &reminder)
{
    if (reminder == m_reminder)
        return;
    m_reminder = reminder;
    emit reminderChanged();
}

} // namespace moravel
