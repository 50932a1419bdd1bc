#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace moravel {

class UserDefaults;

// What only the window does with the session's state: whether the destinations panel, the key
// guide, the compact player and the cover lightbox show, the empty window's status text, and
// the counters by which the session asks the window to act (focus the filter field, open the
// properties window or a sheet). A counter's value means nothing: a view reacts to its change.
//
// Each property notifies only when the assigned value differs from the stored one;
// `showsDestinations` is stored on every assignment.
//
// Main thread only.
class ShellState : public QObject {
    Q_OBJECT

public:
    // The panel as "showsDestinations" says; the key guide open on a run where it has not been
    // seen ("hasSeenKeyGuide").
    explicit ShellState(UserDefaults &defaults, QObject *parent = nullptr);

    // Assigning it stores "showsDestinations".
    bool showsDestinations() const { return m_showsDestinations; }
    void setShowsDestinations(bool shows);
    bool isKeyGuideShown() const { return m_isKeyGuideShown; }
    void setIsKeyGuideShown(bool shown);
    bool isCompact() const { return m_isCompact; }
    void setIsCompact(bool compact);
    bool isLightboxShown() const { return m_isLightboxShown; }
    void setIsLightboxShown(bool shown);
    // The status text of the empty window: why an open failed, or that the sound output would
    // not start.
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);

    int filterFocusRequest() const { return m_filterFocusRequest; }
    void setFilterFocusRequest(int request);
    int propertiesRequest() const { return m_propertiesRequest; }
    void setPropertiesRequest(int request);
    int renameRequest() const { return m_renameRequest; }
    void setRenameRequest(int request);
    int analyzeRequest() const { return m_analyzeRequest; }
    void setAnalyzeRequest(int request);
    int convertOptionsRequest() const { return m_convertOptionsRequest; }
    void setConvertOptionsRequest(int request);
    int convertLastRequest() const { return m_convertLastRequest; }
    void setConvertLastRequest(int request);

signals:
    void showsDestinationsChanged();
    void isKeyGuideShownChanged();
    void isCompactChanged();
    void isLightboxShownChanged();
    void messageChanged();
    void filterFocusRequestChanged();
    void propertiesRequestChanged();
    void renameRequestChanged();
    void analyzeRequestChanged();
    void convertOptionsRequestChanged();
    void convertLastRequestChanged();

private:
    UserDefaults &m_defaults;
    bool m_showsDestinations = true;
    bool m_isKeyGuideShown = false;
    bool m_isCompact = false;
    bool m_isLightboxShown = false;
    std::optional<QString> m_message;
    int m_filterFocusRequest = 0;
    int m_propertiesRequest = 0;
    int m_renameRequest = 0;
    int m_analyzeRequest = 0;
    int m_convertOptionsRequest = 0;
    int m_convertLastRequest = 0;
};

} // namespace moravel
