#pragma once

#include "app/look/SettingsButton.h"
#include "app/settings/SettingsControlRules.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QLabel;
class QVariantAnimation;

namespace moravel {

// The kit the settings panes and several sheets are built from. Every control is painted by
// the program from the design tokens over plain buttons and fields; the values they show are
// bindings their callers own, which they read again after each change they make and whenever
// the caller calls `refresh` (a change made elsewhere). `SettingsButton` is the look's own.
//
// Main thread, like every view.

// The text baseline a row lines its label up with: a control's own first baseline when it
// tells one (the "firstBaseline" property), a label's first line, else the middle of its height.
int firstBaseline(const QWidget &widget);

// A pane: its title (`Theme::system15Semibold`, `Theme::ink`) and optional subtitle
// (`Theme::system12`, `Theme::inkMuted`, wrapping, never cut), then the content, 20 apart,
// padded 24 above and below and 32 either side, in a vertical scroll area on `Theme::surface`.
class SettingsPane : public QWidget {
    Q_OBJECT

public:
    SettingsPane(const QString &title, const std::optional<QString> &subtitle, QWidget *content,
                 QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A card: a section caption over the content, 12 apart, padded 16, on `Theme::surfaceRaised`
// with a `Theme::line` border (corner radius 10), as wide as offered.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 10;

    SettingsGroup(const QString &title, QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A labelled row: the label (`Theme::system13`, `Theme::inkMuted`) in a column 200 wide, where
// it wraps, then 16 points on the content and under it the optional note (`Theme::system12`,
// `Theme::inkMuted`, wrapping), 6 apart. The label's first line sits on the content's first
// baseline.
class SettingRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int labelWidth = 200;

    SettingRow(const QString &label, const std::optional<QString> &note, QWidget *content, QWidget *parent = nullptr);

    QLabel *labelView() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};

// An on/off switch (28 × 16, the knob 12 round with 1 point around it) and its label
// (`Theme::system13`; `Theme::ink`, or `Theme::inkFaint` while disabled), 8 apart; the whole
// of it takes the click, which stores the negation of the bound value. A change of the value,
// whoever made it, slides the knob and cross-fades the colours over 0.12 s, eased out.
class SettingToggle : public QAbstractButton {
    Q_OBJECT

public:
    SettingToggle(const QString &label, Binding<bool> isOn, bool isEnabled = true, QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    // Reads the bound value again.
    void refresh();
    // How far the switch shows on, 0 to 1 (between them while it slides).
    qreal onFraction() const { return m_onFraction; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    // The bound value, not the button, decides what shows.
    void nextCheckState() override {}

private:
    void showValue(bool isOn, bool animated);
    QRectF textRect(int width) const;

    Binding<bool> m_binding;
    bool m_isOn = false;
    qreal m_onFraction = 0;
    QVariantAnimation *m_slide = nullptr;
};

// The segmented picker, apart from its value type: a row of segments 2 apart, padded 2, on a
// `Theme::bg` rounded track (corner radius 6) bordered `Theme::line`. Segments are as wide as
// their titles.
class SegmentedPickerBase : public QWidget {
    Q_OBJECT

public:
    // The segments' buttons, for tests.
    std::vector<QAbstractButton *> segments() const { return m_segments; }
    // Which segments show as chosen.
    std::vector<bool> selectedFlags() const;

protected:
    SegmentedPickerBase(const QString &label, const QStringList &titles, QWidget *parent);
    void showSelected(const std::vector<bool> &selected);
    virtual void pick(int index) = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<QAbstractButton *> m_segments;
};

// Chooses one value of `options`; clicking a segment stores its value in `selection` (also
// when it is already chosen). A selection that matches no option shows no segment chosen.
template<typename T>
class SegmentedPicker : public SegmentedPickerBase {
public:
    SegmentedPicker(const QString &label, std::vector<std::pair<T, QString>> options, Binding<T> selection,
                    QWidget *parent = nullptr)
        : SegmentedPickerBase(label, titles(options), parent)
        , m_options(std::move(options))
        , m_selection(std::move(selection))
    {
        refresh();
    }

    // Reads the bound value again.
    void refresh() { showSelected(SettingsControlRules::selectedSegments(m_options, m_selection.get())); }

protected:
    void pick(int index) override
    {
        m_selection.set(m_options.at(size_t(index)).first);
        refresh();
    }

private:
    static QStringList titles(const std::vector<std::pair<T, QString>> &options)
    {
        QStringList list;
        for (const auto &option : options)
            list.append(option.second);
        return list;
    }

    std::vector<std::pair<T, QString>> m_options;
    Binding<T> m_selection;
};

// A whole-number field and its unit: the number in `Theme::mono11Medium`, at the trailing edge,
// in a frame 72 × 26 (padded 8) on `Theme::surface` bordered `Theme::controlBorder`, then the
// unit (`Theme::system13`, `Theme::inkMuted`) 6 points after. Typing changes nothing until
// Return or the field losing focus commits it (SettingsControlRules::committedNumber).
class NumberField : public QWidget {
    Q_OBJECT

public:
    static constexpr int fieldWidth = 72;
    static constexpr int fieldHeight = 26;

    NumberField(const QString &label, Binding<qint64> value, const QString &unit, IntegerRange range,
                QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    // Reads the bound value again and shows it (dropping any text being typed).
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void commit();

    Binding<qint64> m_value;
    IntegerRange m_range;
    QLineEdit *m_field = nullptr;
};

} // namespace moravel
