#pragma once

#include "app/about/AboutView.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace moravel {

// The full text of one licence over the About window: its title, the text in a scrolling,
// selectable plain-text area, and "Done" (also Return, or Escape) to go back.
class LicenseSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 520;

    LicenseSheet(AboutView::License license, const QString &text, QWidget *parent = nullptr);

    AboutView::License license() const { return m_license; }
    QPlainTextEdit *textArea() const { return m_text; }
    QPushButton *doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AboutView::License m_license;
    QPlainTextEdit *m_text;
    QPushButton *m_done;
};

} // namespace moravel
