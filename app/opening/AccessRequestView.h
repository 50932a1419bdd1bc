#pragma once

#include "session/AccessRequest.h"

#include <QWidget>

#include <functional>

namespace moravel {

class ThemedLabel;

// The empty window's request to grant access to the saved playlist's folders before it opens
// again: the folder tile, "Open your playlist again", what the playlist holds and where, and
// "Grant Access…" (`grant`) beside "Not now" (`notNow`).
class AccessRequestView : public QWidget {
    Q_OBJECT

public:
    AccessRequestView(std::function<void()> grant, std::function<void()> notNow, QWidget *parent = nullptr);

    void setRequest(const AccessRequest &request);
    QString explanation() const;

private:
    ThemedLabel *m_explanation;
};

} // namespace moravel
