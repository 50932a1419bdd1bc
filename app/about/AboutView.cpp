/*
 * Builds the About window and supplies the texts in it. The static functions give the titles, the
 * version line, the credits and the licence texts, and the constructor lays them out once from a
 * BundleInfo. A clicked link goes to `showLicense`, which reads the text anew, hands it to a
 * LicenseSheet and keeps `m_license` and `m_sheet` in step until that sheet finishes. `showWindow`
 * holds the one window in a static pointer and makes a new one after the old was closed.
 */
#include "app/about/AboutView.h"

#include "app/about/LicenseSheet.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/look/ThemedLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace moravel {

namespace {

// A licence link: its title in the accent's ink, underlined under the pointer.
class LicenseLink final : public QAbstractButton {
public:
    LicenseLink(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setFont(Theme::system11());
        setCursor(Qt::PointingHandCursor);
        // Like every button of the shell it leaves the keyboard alone.
        setFocusPolicy(Qt::NoFocus);
        // With WA_Hover Qt repaints the link when the pointer enters or leaves; `paintEvent` reads
        // `underMouse()` and needs that for the underline to come and go.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // With the Fixed policy this is the link's real size, and the constructor breaks the lines of
    // links by its width.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont shown = font();
        shown.setUnderline(underMouse());
        painter.setFont(shown);
        painter.setPen(isDown() ? Theme::withOpacity(Theme::accentInk(), 0.6) : Theme::accentInk());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

// The running program's icon; where the desktop gave it none, the note on the accent.
QPixmap programIcon(qreal devicePixelRatio)
{
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon.pixmap(QSize(AboutView::iconSide, AboutView::iconSide), devicePixelRatio);
    // The pixmap holds device pixels but is painted in logical ones: at a ratio of 2 it is 192
    // pixels a side, while the painter still counts to 96. The ratio has to be set before the
    // painter is opened.
    QPixmap pixmap(QSize(AboutView::iconSide, AboutView::iconSide) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(4, 4, AboutView::iconSide - 8, AboutView::iconSide - 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(square, 20, 20);
    Symbols::paint(painter, square, QStringLiteral("music.note"), 40, Theme::onAccent());
    return pixmap;
}

} // namespace

// The order here is the order of the links. A new licence gets a link when it is listed here, and
// it also needs its case in `title`.
const std::vector<AboutView::License> &AboutView::licenses()
{
    static const std::vector<License> all{
        License::tagLibLGPL, License::tagLibMPL, License::lameLGPL,       License::sqliteCppMIT,
        License::qtLGPL,     License::ffmpegGPL, License::sdl2Zlib,       License::fftwGPL,
        License::libsndfileLGPL, License::openSSLApache, License::sqlitePublicDomain, License::moravelPlayerGPL,
    };
    return all;
}

QString AboutView::title(License license)
{
    switch (license) {
    case License::tagLibLGPL: return QStringLiteral("TagLib LGPL");
    case License::tagLibMPL: return QStringLiteral("TagLib MPL");
    case License::lameLGPL: return QStringLiteral("LAME LGPL");
    case License::sqliteCppMIT: return QStringLiteral("SQLiteCpp MIT");
    case License::qtLGPL: return QStringLiteral("Qt LGPL");
    case License::ffmpegGPL: return QStringLiteral("FFmpeg GPL");
    case License::sdl2Zlib: return QStringLiteral("SDL2 zlib");
    case License::fftwGPL: return QStringLiteral("FFTW GPL");
    case License::libsndfileLGPL: return QStringLiteral("libsndfile LGPL");
    case License::openSSLApache: return QStringLiteral("OpenSSL Apache");
    case License::sqlitePublicDomain: return QStringLiteral("SQLite public domain");
    case License::moravelPlayerGPL: return QStringLiteral("Moravel Player GPL");
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // can warn of a licence without a case.
    return {};
}

QString AboutView::licenceFolder()
{
    return QStringLiteral(":/moravel/licences");
}

QString AboutView::missingText()
{
    return QStringLiteral("The license text is missing.");
}

// With the standard folder the TagLib LGPL text is ":/moravel/licences/TagLib LGPL.txt". A failure
// to open, to read or to decode ends in the same message, never in half a text.
QString AboutView::text(License license, const QString &folder)
{
    QFile file(folder + u'/' + title(license) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return missingText();
    const QByteArray bytes = file.readAll();
    // `readAll` cannot report a failure itself, so a read that broke off shows up just in
    // `error()`.
    if (file.error() != QFileDevice::NoError)
        return missingText();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // `decode` returns a lazy object, and the conversion runs when it is assigned to a QString.
    // The type must stay spelled out: with `auto` nothing would be decoded yet when `hasError` is
    // asked.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return missingText();
    return decoded;
}

QString AboutView::versionLine(const BundleInfo &info)
{
    const QString unknown = QStringLiteral("?");
    return QStringLiteral("Version ") + info.shortVersion.value_or(unknown) + QStringLiteral(" (")
        + info.buildNumber.value_or(unknown) + u')';
}

QString AboutView::copyright(const BundleInfo &info)
{
    return info.copyright.value_or(QString());
}

QString AboutView::credits()
{
    return QStringLiteral("Made with TagLib (LGPL 2.1 or MPL 1.1), LAME (LGPL 2, linked as its own library), "
                          "SQLiteCpp (MIT), Qt (LGPL 3), FFmpeg (GPL 2 or later), SDL2 (zlib), "
                          "FFTW (GPL 2 or later), libsndfile (LGPL 2.1 or later), OpenSSL (Apache 2.0) and SQLite "
                          "(public domain). "
                          "Moravel Player is free software under the GPL 3.0 or later.");
}

// Fills each line as far as it goes before starting another. Widths 100, 100, 100 and 50 with a
// width of 320 and a spacing of 8 use 100, 208 and 316; the fourth would need 374, so the result
// is {3, 1}. No widths give no lines.
std::vector<int> AboutView::lineLengths(const std::vector<int> &widths, int width, int spacing)
{
    std::vector<int> lines;
    int used = 0;
    for (const int w : widths) {
        if (!lines.empty() && lines.back() > 0 && used + spacing + w <= width) {
            ++lines.back();
            used += spacing + w;
        } else {
            // The first item of a line is taken without a check, so one wider than the line still
            // gets in; the next then finds no room and starts another.
            lines.push_back(1);
            used = w;
        }
    }
    return lines;
}

AboutView *AboutView::showWindow(const std::function<void(QWidget *)> &place)
{
    // Closing deletes the window and the QPointer then reads null, so the next call builds a new
    // one.
    static QPointer<AboutView> window;
    if (!window) {
        window = new AboutView();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (place && !window->isVisible())
        place(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

AboutView::AboutView(const BundleInfo &info, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("About Moravel Player"));
    setObjectName(QStringLiteral("about"));
    const int contentWidth = windowWidth - 2 * padding;

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setPixmap(programIcon(devicePixelRatioF()));
    icon->setFixedSize(iconSide, iconSide);
    icon->setTextFormat(Qt::PlainText);
    icon->setAccessibleName(QString());
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(4);
    auto *name = new ThemedLabel(QStringLiteral("Moravel Player"), Theme::system15Semibold(), ThemeColour::ink, this);
    m_versionLabel = new ThemedLabel(versionLine(info), Theme::mono11Medium(), ThemeColour::inkMuted, this);
    m_versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_versionLabel->setCursor(Qt::IBeamCursor);
    nameBlock->addWidget(name, 0, Qt::AlignHCenter);
    nameBlock->addWidget(m_versionLabel, 0, Qt::AlignHCenter);
    stack->addLayout(nameBlock);

    auto *purpose = new ThemedLabel(QStringLiteral("Pre-listen big folders of new tracks and sort them with one key."),
                                    Theme::system12(), ThemeColour::ink, this);
    purpose->setWordWrap(true);
    purpose->setAlignment(Qt::AlignHCenter);
    stack->addWidget(purpose);

    auto *creditsBlock = new QVBoxLayout;
    creditsBlock->setSpacing(4);
    auto *creditsText = new ThemedLabel(credits(), Theme::system11(), ThemeColour::inkMuted, this);
    creditsText->setWordWrap(true);
    creditsText->setAlignment(Qt::AlignHCenter);
    creditsBlock->addWidget(creditsText);
    std::vector<int> widths;
    for (const License license : licenses()) {
        auto *link = new LicenseLink(title(license), this);
        connect(link, &QAbstractButton::clicked, this, [this, license] { showLicense(license); });
        m_licenseButtons.push_back(link);
        widths.push_back(link->sizeHint().width());
    }
    // The links wrap onto centred lines, 8 points apart, in their order.
    constexpr int linkSpacing = 8;
    // Runs on across the lines. Their counts add up to the number of links, so it stays within
    // `m_licenseButtons`.
    std::size_t next = 0;
    for (const int count : lineLengths(widths, contentWidth, linkSpacing)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(linkSpacing);
        line->addStretch();
        for (int i = 0; i < count; ++i)
            line->addWidget(m_licenseButtons[next++], 0, Qt::AlignVCenter);
        line->addStretch();
        creditsBlock->addLayout(line);
    }
    stack->addLayout(creditsBlock);

    auto *copyrightLine = new ThemedLabel(copyright(info), Theme::system11(), ThemeColour::inkMuted, this);
    copyrightLine->setAlignment(Qt::AlignHCenter);
    copyrightLine->setWordWrap(true);
    stack->addWidget(copyrightLine);

    fitHeight();
}

// The wrapped labels' height depends on their width, so the layout is asked for its height at
// `windowWidth`, margins included. The constructor calls this last, when all rows are in; a text
// changed later would need it again.
void AboutView::fitHeight()
{
    setFixedSize(windowWidth, layout()->totalHeightForWidth(windowWidth));
}

void AboutView::showLicense(License license)
{
    if (m_sheet) {
        if (m_sheet->license() == license) {
            m_sheet->raise();
            return;
        }
        // `done` emits `finished` at once, and the handler below clears `m_sheet` and `m_license`.
        // The old sheet therefore has to end before the new values are set, or the new licence
        // would be wiped.
        m_sheet->done(QDialog::Rejected);
    }
    m_license = license;
    auto *sheet = new LicenseSheet(license, text(license), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // The comparison keeps a sheet that finishes late from clearing the state of the one that took
    // its place.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_license.reset();
        }
    });
    sheet->open();
}

LicenseSheet *AboutView::sheet() const
{
    return m_sheet;
}

void AboutView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
}

} // namespace moravel
