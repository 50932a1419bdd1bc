/*
 * Checks a filled button in two ways: its drawn colour at rest and while held, and its part as a
 * dialog's default button, where Return on the dialog must click it and so accept the dialog.
 */
#include "app/look/PrimaryButton.h"
#include "tests/app/ControlTestSupport.h"

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

TEST(PrimaryButton, fillsWithTheAccentAndDarkensWhileHeld)
{
    Theme::applyScheme(ColourScheme::light);
    PrimaryButton button(QStringLiteral("Start"));
    button.resize(button.sizeHint());
    EXPECT_EQ(button.height(), PrimaryButton::buttonHeight);

    // Half the padding in from the left lies between the edge and the title, so the pixel shows
    // the fill alone.
    const QPoint inside(PrimaryButton::padding / 2, button.height() / 2);
    const QColor accent = Theme::colour(ThemeColour::accent, ColourScheme::light);
    EXPECT_TRUE(closeColours(drawn(button).pixelColor(inside), accent));

    button.setDown(true);
    const QColor held = drawn(button).pixelColor(inside);
    EXPECT_TRUE(closeColours(held, QColor::fromRgbF(accent.redF() - 0.05f, accent.greenF() - 0.05f,
                                                    accent.blueF() - 0.05f)));
}

TEST(PrimaryButton, asADialogsDefaultButtonReturnPressesIt)
{
    QDialog dialog;
    // The dialog is the parent and deletes the button.
    auto *button = new PrimaryButton(QStringLiteral("Done"), &dialog);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    // The button cannot hold the focus, so Return has to reach it through the dialog's default
    // button handling.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}
