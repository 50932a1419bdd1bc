#pragma once

#include "core/commands/KeyBindings.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QGridLayout;
class QLabel;

namespace moravel {

class UserDefaults;

// The sheet that introduces the keyboard: the rows of the key guide, each with the keys bound
// to its actions (the bindings it is handed, as they change), so it always tells the user's
// own shortcuts. "Start" (or Return)
// closes it; however it closes, it stores "hasSeenKeyGuide", so later starts open no guide.
class KeyGuideView : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 540;
    // The keys column is this wide, or as wide as its widest text when that is wider.
    static constexpr int minimumKeysColumnWidth = 96;

    // The width of the keys column for these texts, in the keys' font.
    static int keysColumnWidth(const std::vector<QString> &texts);

    // `defaults` is where "hasSeenKeyGuide" is stored.
    KeyGuideView(const KeyBindings &keys, UserDefaults &defaults, QWidget *parent = nullptr);

    void setKeyBindings(const KeyBindings &keys);

    // The keys texts of the rows as shown, section by section in order.
    std::vector<QString> keysTexts() const;
    // The width the keys column has now.
    int keysWidth() const { return m_keysWidth; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshKeys();

    KeyBindings m_keyBindings;
    UserDefaults &m_defaults;
    std::vector<QLabel *> m_keys;
    std::vector<QGridLayout *> m_grids;
    int m_keysWidth = minimumKeysColumnWidth;
};

} // namespace moravel
