#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace moravel {

// SIGTERM, SIGINT and SIGHUP (the terminal that started the program closed) end the program
// the way quitting from its menu does, so that what is written at the end of a run (the
// settings, the waveform cache kept in memory) is written: the signal only wakes the event
// loop, which then runs `quit`. A second such signal, while the
// first is being handled, ends the program at once.
//
// One per process, made on the main thread; the handlers stay installed for the whole run.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // `quit` runs on the main thread; by default the application quits.
    explicit TerminationSignals(std::function<void()> quit = {}, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are installed.
    bool isInstalled() const { return m_notifier != nullptr; }

private:
    void received();

    std::function<void()> m_quit;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace moravel
