#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace moravel {

class ThemedLabel;

// Fills the list area when the filter leaves no track of the playlist visible: a magnifying
// glass, "No tracks match “…”" with the filter text exactly as typed, and "Clear filter",
// which calls `clear`.
class NoMatches : public QWidget {
    Q_OBJECT

public:
    explicit NoMatches(std::function<void()> clear, QWidget *parent = nullptr);

    void setQuery(const QString &query);
    QString text() const;
    QPushButton *clearButton() const { return m_clear; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemedLabel *m_text;
    QPushButton *m_clear;
};

} // namespace moravel
