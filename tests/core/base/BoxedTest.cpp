/*
 * Holds a boxed value against the plain optional it was made from, in reading, comparing and
 * hashing, and checks that copies are independent. The expected results are computed from the
 * optionals themselves.
 */
#include "core/base/Boxed.h"
#include "core/base/Hashing.h"

#include <QString>
#include <gtest/gtest.h>

#include <optional>

using namespace moravel;

TEST(Boxed, readsAndComparesAsTheOptionalItStandsFor)
{
    struct Case {
        std::optional<QString> a;
        std::optional<QString> b;
    };
    // The last pair sets an empty string against nothing: an empty text is still a value.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {std::nullopt, QString("x")},
        {QString("x"), std::nullopt},
        {QString("x"), QString("x")},
        {QString("x"), QString("y")},
        {QString(""), std::nullopt},
    };
    for (const Case &c : cases) {
        const Boxed<QString> a = c.a;
        const Boxed<QString> b = c.b;
        const QString at = QString("%1 / %2").arg(c.a.value_or("none"), c.b.value_or("none"));
        EXPECT_EQ(a.has_value(), c.a.has_value()) << qPrintable(at);
        EXPECT_EQ(a.optional(), c.a) << qPrintable(at);
        EXPECT_EQ(a == b, c.a == c.b) << qPrintable(at);
        EXPECT_EQ(a == c.b, c.a == c.b) << qPrintable(at);
        // Dereferencing an empty optional is undefined, so the comparison with a plain value needs
        // this check.
        if (c.b) {
            EXPECT_EQ(a == *c.b, c.a == c.b) << qPrintable(at);
        }
        // Hashed as the optional is, so records keep their hashes.
        EXPECT_EQ(Hasher().add(a).result(), Hasher().add(c.a).result()) << qPrintable(at);
    }
}

TEST(Boxed, aCopyKeepsItsValueWhenTheOriginalIsAssignedAnew)
{
    Boxed<QString> original = QString("first");
    const Boxed<QString> copy = original;
    // If both boxes shared content that is changed in place, copy would read "second" as well.
    original = QString("second");
    EXPECT_EQ(*copy, "first");
    EXPECT_EQ(*original, "second");
    original = std::nullopt;
    EXPECT_FALSE(original);
    EXPECT_EQ(*copy, "first");
}
