/*
 * Shows one licence text in a window-modal sheet of fixed size. The text area paints no background
 * of its own; the sheet's `paintEvent` draws the panel behind it from its geometry, so the two
 * belong together. "Done" accepts the dialog, and AboutView learns of the end through its
 * `finished` signal.
 */
#include "app/about/LicenseSheet.h"

#include "app/look/PrimaryButton.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace moravel {

namespace {

// The text area: the licence in the monospaced font on a rounded `Theme::surface` panel.
class LicenseText final : public QPlainTextEdit {
public:
    explicit LicenseText(QWidget *parent) : QPlainTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(Theme::mono11Medium());
        document()->setDocumentMargin(12);
        // Selectable, not editable: no caret.
        setCursorWidth(0);
        // The sheet draws the rounded panel behind the whole area, scroll bar included.
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        applyColours();
    }

protected:
    // The colours sit in the widget's own palette, where a change of the application's palette
    // does not replace them, so they are taken from Theme again.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            applyColours();
        QPlainTextEdit::changeEvent(event);
    }

private:
    void applyColours()
    {
        QPalette p = palette();
        p.setColor(QPalette::Text, Theme::ink());
        // Base is what the text area would fill itself with; transparent lets the sheet's panel
        // show through.
        p.setColor(QPalette::Base, Qt::transparent);
        // Setting a palette sends a change event and repaints, so an equal one is skipped.
        if (p != palette())
            setPalette(p);
    }
};

} // namespace

LicenseSheet::LicenseSheet(AboutView::License license, const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_license(license)
{
    setWindowTitle(AboutView::title(license));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);

    stack->addWidget(new ThemedLabel(AboutView::title(license), Theme::system15Semibold(), ThemeColour::ink, this));

    m_text = new LicenseText(this);
    m_text->setPlainText(text);
    // The stretch gives the text whatever height the title and the button leave.
    stack->addWidget(m_text, 1);

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_done = new PrimaryButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(m_done);
    stack->addLayout(row);
}

void LicenseSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::surface());
    // A parent paints before its children, so the panel lies under the text. `m_text` is a direct
    // child, so its geometry is already in the sheet's coordinates.
    painter.drawRoundedRect(QRectF(m_text->geometry()), 6, 6);
}

} // namespace moravel
