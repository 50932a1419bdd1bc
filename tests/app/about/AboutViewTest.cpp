/*
 * Checks the about window at two levels: the static functions that turn plain values into texts
 * and line breaks, and the widget with its licence links and sheet. The list from
 * AboutView::licenses() fixes one order for the links, their titles and their texts, so a position
 * in it picks both a button and a licence. Licence texts are read through AboutView::text(), which
 * takes a folder as an optional second argument, and the tests of failing files pass a temporary
 * one. The test that closes the shared window must also deliver its posted deletion before it asks
 * for a new one.
 */
#include "app/about/AboutView.h"
#include "app/about/LicenseSheet.h"
#include "tests/support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::TempFolder;
using License = AboutView::License;

TEST(AboutView, versionLineShowsAQuestionMarkForWhatTheBuildDidNotGive)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        const char *line;
    } cases[] = {
        {QStringLiteral("2.1"), QStringLiteral("45"), "Version 2.1 (45)"},
        {std::nullopt, QStringLiteral("45"), "Version ? (45)"},
        {QStringLiteral("2.1"), std::nullopt, "Version 2.1 (?)"},
        {std::nullopt, std::nullopt, "Version ? (?)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AboutView::versionLine({c.version, c.build, std::nullopt}), QString::fromUtf8(c.line));
    EXPECT_EQ(AboutView::copyright({}), QString());
    EXPECT_EQ(AboutView::copyright({std::nullopt, std::nullopt, QStringLiteral("© us")}), QStringLiteral("© us"));
}

TEST(AboutView, thisBuildGivesItsVersionAndNumber)
{
    const BundleInfo info = BundleInfo::current();
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(info.shortVersion);
    // Three numeric parts are required, so "2.1.0" passes, while the two-part "2.1" of the made-up
    // cases would not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(*info.shortVersion).hasMatch());
    // A build outside a repository has no number; one inside counts its commits.
    if (info.buildNumber) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(*info.buildNumber).hasMatch());
    }
    EXPECT_FALSE(AboutView::copyright(info).isEmpty());
}

TEST(AboutView, everyLinkedLibraryAndTheProgramHaveTheirLicenceText)
{
    struct Case {
        License license;
        const char *title;
        const char *says;
    } cases[] = {
        {License::tagLibLGPL, "TagLib LGPL", "GNU LESSER GENERAL PUBLIC LICENSE"},
        {License::tagLibMPL, "TagLib MPL", "MOZILLA PUBLIC LICENSE"},
        {License::lameLGPL, "LAME LGPL", "GNU LIBRARY GENERAL PUBLIC LICENSE"},
        {License::sqliteCppMIT, "SQLiteCpp MIT", "Permission is hereby granted, free of charge"},
        {License::qtLGPL, "Qt LGPL", "GNU LESSER GENERAL PUBLIC LICENSE"},
        {License::ffmpegGPL, "FFmpeg GPL", "GNU GENERAL PUBLIC LICENSE"},
        {License::sdl2Zlib, "SDL2 zlib", "This software is provided 'as-is'"},
        {License::fftwGPL, "FFTW GPL", "GNU GENERAL PUBLIC LICENSE"},
        {License::libsndfileLGPL, "libsndfile LGPL", "GNU LESSER GENERAL PUBLIC LICENSE"},
        {License::openSSLApache, "OpenSSL Apache", "Apache License"},
        {License::sqlitePublicDomain, "SQLite public domain", "The author disclaims copyright"},
        {License::moravelPlayerGPL, "Moravel Player GPL", "either version 3"},
    };
    // The loop below indexes licenses() by the position in this table, so a difference in length
    // must end the test before it reads past the end. A newly added licence therefore needs a row
    // here, at the same position.
    ASSERT_EQ(AboutView::licenses().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // The links keep this order: TagLib's two, LAME's, the database layer's, then the rest.
        EXPECT_EQ(AboutView::licenses()[i], c.license);
        EXPECT_EQ(AboutView::title(c.license), QString::fromUtf8(c.title));
        const QString text = AboutView::text(c.license);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << c.title;
        // The length check catches a file that holds the expected phrase but not the full text;
        // the message for a missing text, 28 characters long, would fail it too.
        EXPECT_GT(text.size(), 1000) << c.title;
    }
}

TEST(AboutView, creditsNameEveryLinkedLibraryAndNoUpdateService)
{
    const QString credits = AboutView::credits();
    for (const char *library : {"TagLib", "LAME", "SQLiteCpp", "Qt", "FFmpeg", "SDL2", "FFTW", "libsndfile", "OpenSSL", "SQLite",
                                "Moravel Player", "GPL 3.0 or later"})
        EXPECT_TRUE(credits.contains(QString::fromUtf8(library))) << library;
    // Ignoring case makes this cover "Update", "updates" and "updater" as well.
    EXPECT_FALSE(credits.contains(QStringLiteral("update"), Qt::CaseInsensitive));
}

TEST(AboutView, aMissingOrUnreadableLicenceFileSaysSo)
{
    // The folder starts empty, so the first call finds no file and must return the message instead
    // of an empty text.
    TempFolder dir;
    EXPECT_EQ(AboutView::text(License::qtLGPL, dir.path()), QStringLiteral("The license text is missing."));

    // The file name is the licence's title plus ".txt". Byte E9 opens a three-byte sequence in
    // UTF-8, but a space follows it, so the content is not valid UTF-8 and must be reported like a
    // missing file, not shown with replacement characters.
    dir.write(QStringLiteral("Qt LGPL.txt"), QByteArray("caf\xe9 latin-1"));
    EXPECT_EQ(AboutView::text(License::qtLGPL, dir.path()), QStringLiteral("The license text is missing."));

    // Read anew each time: a file that appears later is shown.
    dir.write(QStringLiteral("Qt LGPL.txt"), QByteArray("caf\xc3\xa9"));
    EXPECT_EQ(AboutView::text(License::qtLGPL, dir.path()), QString::fromUtf8("café"));

    // A folder with the right name exists on disk but cannot be read as a file, so a mere test for
    // existence would not be enough.
    dir.makeFolder(QStringLiteral("FFTW GPL.txt"));
    EXPECT_EQ(AboutView::text(License::fftwGPL, dir.path()), QStringLiteral("The license text is missing."));
}

TEST(AboutView, linksWrapOntoLinesInTheirOrder)
{
    struct Case {
        std::vector<int> widths;
        int width;
        std::vector<int> lines;
    } cases[] = {
        {{}, 100, {}},
        {{28, 28, 28}, 100, {3}},
        {{28, 28, 29}, 100, {2, 1}},
        {{50, 42}, 100, {2}},
        {{50, 43}, 100, {1, 1}},
        // An item wider than a line takes one alone.
        {{120, 10, 10}, 100, {1, 2}},
        {{10, 120, 10}, 100, {1, 1, 1}},
    };
    // The last argument is the gap between neighbours, counted only between items on the same
    // line. Three items of 28 take 84 + 16 = 100 and just fit; with a last item of 29 the sum is
    // 101, so it moves to the next line. Likewise 50 + 8 + 42 fills the line exactly, and 43 in
    // place of 42 breaks it.
    for (const Case &c : cases)
        EXPECT_EQ(AboutView::lineLengths(c.widths, c.width, 8), c.lines);
}

TEST(AboutView, aSecondRequestBringsTheOneWindowForward)
{
    AboutView *first = AboutView::showWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(AboutView::showWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->width(), AboutView::windowWidth);

    // Closed, it goes; the next request builds it afresh, without a licence open.
    first->showLicense(License::tagLibMPL);
    // A QPointer turns null when its widget is destroyed, so it can be tested after the deletion,
    // where the plain pointer `first` would dangle.
    QPointer<AboutView> closed = first;
    first->close();
    // No event loop runs here, so a deletion posted by close() stays in the queue until events of
    // this type are sent explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closed);
    AboutView *second = AboutView::showWindow();
    EXPECT_FALSE(second->license());
    EXPECT_FALSE(second->sheet());
    // Closed and deleted again, so that the shared window does not outlive the test.
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(AboutView, aLicenceLinkOpensItsTextAndReturnCloses)
{
    AboutView view(BundleInfo{QStringLiteral("2.1"), QStringLiteral("45"), QStringLiteral("© us")});
    view.show();
    // Compared first because the loop uses one index for both lists.
    ASSERT_EQ(view.licenseButtons().size(), AboutView::licenses().size());
    for (std::size_t i = 0; i < view.licenseButtons().size(); ++i)
        EXPECT_EQ(view.licenseButtons()[i]->text(), AboutView::title(AboutView::licenses()[i]));

    // Position 2 is LAME's licence, after TagLib's two.
    view.licenseButtons()[2]->click();
    ASSERT_TRUE(view.sheet());
    EXPECT_EQ(view.license(), License::lameLGPL);
    EXPECT_EQ(view.sheet()->textArea()->toPlainText(), AboutView::text(License::lameLGPL));
    EXPECT_TRUE(view.sheet()->isVisible());

    // Closing may delete the sheet at once or later, so it is watched through a QPointer; the last
    // check accepts either a destroyed sheet or a hidden one.
    QPointer<LicenseSheet> sheet = view.sheet();
    // The key is sent to the text area, not to the sheet, since a text widget could otherwise keep
    // Return for itself and leave the sheet open.
    QTest::keyClick(sheet->textArea(), Qt::Key_Return);
    EXPECT_FALSE(view.license());
    EXPECT_FALSE(view.sheet());
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST(AboutView, onlyTheVersionAndTheLicenceTextCanBeSelected)
{
    AboutView view(BundleInfo{QStringLiteral("2.1"), QStringLiteral("45"), QStringLiteral("© us")});
    EXPECT_EQ(view.versionLabel()->text(), QStringLiteral("Version 2.1 (45)"));
    EXPECT_TRUE(view.versionLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The search covers nested children too. It runs before a licence is opened, so the labels
    // checked are those of the about window alone.
    for (QLabel *label : view.findChildren<QLabel *>()) {
        if (label != view.versionLabel()) {
            EXPECT_FALSE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << label->text().toStdString();
        }
        // Plain text is set explicitly because a QLabel otherwise guesses the format and would
        // render text that looks like markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    view.showLicense(License::sdl2Zlib);
    QPlainTextEdit *text = view.sheet()->textArea();
    EXPECT_TRUE(text->isReadOnly());
    text->selectAll();
    EXPECT_FALSE(text->textCursor().selectedText().isEmpty());
}
