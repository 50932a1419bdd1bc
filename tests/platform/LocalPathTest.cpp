#include "platform/LocalPath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

std::string hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toStdString();
}

} // namespace

// Every byte string comes back as it was: valid UTF-8 as its text, anything else byte by byte.
TEST(LocalPath, givesEveryNameItsOwnBytesBack)
{
    const QByteArray names[] = {
        "/Music/plain.mp3",
        "/Music/Caf\xc3\xa9 del Mar/Beyonc\xc3\xa9 - Halo.mp3", // UTF-8
        "/Music/Caf\xe9 del Mar/Beyonc\xe9 - Halo.mp3",         // Latin-1
        "/Music/\x80\xff\xfe.mp3",                              // never UTF-8
        "/Music/\xc3.mp3",                                      // a sequence cut short
        "/Music/\xc3\xa9\xe9\xf0\x9f\x8e\xb5.flac",             // mixed, a four-byte character
        "/Music/\xed\xa0\x80.mp3",                              // an encoded surrogate
        "/Music/\xc0\xaf.mp3",                                  // an overlong slash
        "/Music/\xf4\x90\x80\x80.mp3",                          // beyond U+10FFFF
        "\xe9",
        "",
    };
    for (const QByteArray &bytes : names) {
        SCOPED_TRACE(hex(bytes));
        const QString text = LocalPath::decode(bytes);
        EXPECT_EQ(hex(LocalPath::encode(text)), hex(bytes));
        // The text form goes through the program's URLs and stored JSON unchanged.
        EXPECT_EQ(QUrl::fromLocalFile(text).toLocalFile(), text);
        const QJsonDocument stored = QJsonDocument::fromJson(QJsonDocument(QJsonArray{text}).toJson());
        EXPECT_EQ(stored.array().at(0).toString(), text);
    }
    // Valid UTF-8 reads as Qt reads it; only what is not UTF-8 is held apart.
    EXPECT_EQ(LocalPath::decode("Caf\xc3\xa9"), QStringLiteral("Café"));
    EXPECT_FALSE(LocalPath::holdsUndecodable(LocalPath::decode("Caf\xc3\xa9")));
    EXPECT_TRUE(LocalPath::holdsUndecodable(LocalPath::decode("Caf\xe9")));
}

TEST(LocalPath, showsBytesThatAreNotUtf8AsTheReplacementCharacter)
{
    EXPECT_EQ(LocalPath::shown(LocalPath::decode("Beyonc\xe9 - Halo")), QStringLiteral("Beyonc\uFFFD - Halo"));
    EXPECT_EQ(LocalPath::shown(LocalPath::decode("\xe9\xe9")), QStringLiteral("\uFFFD\uFFFD"));
    const QString music = QStringLiteral("Caf\u00e9 \U0001F3B5");
    EXPECT_EQ(LocalPath::shown(music), music) << "proper text, a pair of surrogates included, stays";
}

// A file manager or another launch escapes a name's own bytes; the program's form keeps them.
TEST(LocalPath, readsUrlsMadeOutsideByTheirBytes)
{
    const QUrl dropped = QUrl::fromEncoded("file:///Music/Caf%E9%20del%20Mar/Beyonc%E9.mp3");
    const QString path = LocalPath::ofUrl(dropped);
    EXPECT_EQ(hex(LocalPath::encode(path)), hex("/Music/Caf\xe9 del Mar/Beyonc\xe9.mp3"));
    EXPECT_EQ(LocalPath::inProgramForm(dropped).toLocalFile(), path);
    // The way back out: the same escapes.
    EXPECT_EQ(LocalPath::encodedUrl(QUrl::fromLocalFile(path)), "file:///Music/Caf%E9%20del%20Mar/Beyonc%E9.mp3");

    const QUrl plain = QUrl::fromLocalFile(QStringLiteral("/Music/Café.mp3"));
    EXPECT_EQ(LocalPath::ofUrl(plain), QStringLiteral("/Music/Café.mp3"));
    EXPECT_EQ(LocalPath::inProgramForm(plain), plain);
    EXPECT_EQ(LocalPath::encodedUrl(plain), plain.toEncoded());
    EXPECT_EQ(LocalPath::ofUrl(QUrl(QStringLiteral("https://example.com/a.mp3"))), QString());
}
