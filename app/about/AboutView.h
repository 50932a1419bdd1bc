#pragma once

#include "app/about/BundleInfo.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;

namespace moravel {

class LicenseSheet;

// The About window: the program's icon, name, version and purpose, the credits of the
// libraries it links with a link to each licence text, and the copyright line. A licence link
// opens the licence's full text in a sheet over the window. There is one About window at most;
// asking again brings it forward.
class AboutView : public QWidget {
    Q_OBJECT

public:
    // The licence texts offered, in the order of their links. Each one's title is also the name
    // of its text among the program's resources, with ".txt".
    enum class License {
        tagLibLGPL,
        tagLibMPL,
        lameLGPL,
        sqliteCppMIT,
        qtLGPL,
        ffmpegGPL,
        sdl2Zlib,
        fftwGPL,
        libsndfileLGPL,
        openSSLApache,
        sqlitePublicDomain,
        moravelPlayerGPL,
    };

    // The window is this wide, padding included; its height follows the content.
    static constexpr int windowWidth = 360;
    static constexpr int padding = 20;
    static constexpr int iconSide = 96;

    // Every licence, in link order.
    static const std::vector<License> &licenses();
    // "TagLib LGPL".
    static QString title(License license);
    // Where the licence texts are: the program's resources.
    static QString licenceFolder();
    // The licence's text from `folder`, read anew on every call; "The license text is
    // missing." when there is no such file or it is not UTF-8.
    static QString text(License license, const QString &folder = licenceFolder());
    static QString missingText();

    // "Version 2.1 (45)", with "?" for a part the build did not give.
    static QString versionLine(const BundleInfo &info);
    // The copyright line; empty when the build gave none.
    static QString copyright(const BundleInfo &info);
    // The sentence that names the libraries and their licences, and the program's own.
    static QString credits();
    // How many of the items of the given widths go on each line, in order, when lines are at
    // most `width` wide with `spacing` between items; an item wider than a line gets its own.
    static std::vector<int> lineLengths(const std::vector<int> &widths, int width, int spacing);

    // Opens the About window, or brings the open one forward; returns it. `place` puts a window
    // that is not on screen yet where it should open, before it shows.
    static AboutView *showWindow(const std::function<void(QWidget *)> &place = {});

    explicit AboutView(const BundleInfo &info = BundleInfo::current(), QWidget *parent = nullptr);

    // The licence whose sheet is open; none while the window shows itself alone.
    std::optional<License> license() const { return m_license; }
    // Opens the sheet for the licence (closing one that is open for another).
    void showLicense(License license);
    LicenseSheet *sheet() const;

    // The licence links, in order.
    const std::vector<QAbstractButton *> &licenseButtons() const { return m_licenseButtons; }
    QLabel *versionLabel() const { return m_versionLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitHeight();

    std::optional<License> m_license;
    QPointer<LicenseSheet> m_sheet;
    std::vector<QAbstractButton *> m_licenseButtons;
    QLabel *m_versionLabel = nullptr;
};

} // namespace moravel
