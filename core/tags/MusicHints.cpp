/*
 * Picks keys and tempos out of free text by matching it against a set of patterns. fill asks
 * scanComment about the comments, then scanName about the title and the file name, and keeps the
 * first key and the first tempo it gets, which may come from different texts. Both scanners read
 * the patterns through captures and pass tempo texts to bpmValue, which enforces the range.
 */
#include "core/tags/MusicHints.h"

#include "core/music/CamelotKey.h"

#include <charconv>
#include <cstdlib>

namespace moravel::MusicHints {

namespace {

// Camelot with an optional leading zero and either letter case, Open Key, or a note name
// with a minor or major word or an m.
const QString keyAlternatives = QStringLiteral(
    R"((?:0?[1-9]|1[0-2])[ABab]|(?:0?[1-9]|1[0-2])[md]|[A-G](?:#|♯|b|♭)?(?:\s?(?:minor|major|min|maj)|m))");
const QString bpmNumber = QStringLiteral(R"(\d{2,3}(?:[.,]\d{1,2})?)");
const QString separators = QStringLiteral("[-–—/|,;]");
// Titles and file names are held to this narrower form, without leading zeros, lower case or note
// names, which ordinary title words could resemble.
const QString camelotKey = QStringLiteral("(?:[1-9]|1[0-2])[AB]");

// Digits and white space are meant in the Unicode sense, as the platform regular expressions
// of the tagging world read them.
QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        std::abort();
    expression.optimize();
    return expression;
}

std::optional<QString> group(const QRegularExpressionMatch &match, int n)
{
    if (!match.hasCaptured(n))
        return std::nullopt;
    return match.captured(n);
}

// The first of the two BPM patterns that matches decides; an out-of-range number there
// means no BPM, even if the other pattern would find one.
std::optional<double> looseBPM(const QString &text)
{
    for (const QRegularExpression *pattern : {&bpmSuffix(), &bpmLabel()}) {
        if (const auto found = captures(*pattern, text))
            return found->first ? bpmValue(*found->first) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

const QRegularExpression &keyThenBPM()
{
    // keyAlternatives is a bare alternation and must stay inside a group. The tempo has to be
    // followed by the end or a separator: "8A - 128" gives both values, while "8A - 128 edit"
    // fails here and is left to leadingKey.
    static const QRegularExpression pattern = compiled(R"(^\s*()" + keyAlternatives + R"()\s*(?:)" + separators
                                                       + R"(\s*|\s)()" + bpmNumber + R"()(?:\s*[Bb][Pp][Mm])?\s*(?:$|)"
                                                       + separators + ")");
    return pattern;
}

const QRegularExpression &bpmThenKey()
{
    static const QRegularExpression pattern = compiled(R"(^\s*()" + bpmNumber + R"()(?:\s*[Bb][Pp][Mm])?\s*(?:)"
                                                       + separators + R"(\s*|\s)()" + keyAlternatives + R"()\s*$)");
    return pattern;
}

const QRegularExpression &leadingKey()
{
    static const QRegularExpression pattern
        = compiled(R"(^\s*()" + keyAlternatives + R"()(?=\s*(?:$|)" + separators + R"(|\(|\[)))");
    return pattern;
}

const QRegularExpression &keyLabel()
{
    static const QRegularExpression pattern
        = compiled(R"((?:^|[^\p{L}])[Kk][Ee][Yy]\s*[:=]?\s*()" + keyAlternatives + R"(|[A-G](?:#|♯|b|♭)?)(?![\p{L}\d#]))");
    // After the label a bare note such as "C" is taken too. The closing lookahead keeps "Key
    // Change" from yielding C.
    return pattern;
}

const QRegularExpression &bpmSuffix()
{
    // The lookbehind keeps out the tail of a longer number: "1128 BPM" gives nothing, not 128.
    static const QRegularExpression pattern = compiled(R"((?<![\d.,])()" + bpmNumber + R"()\s*[Bb][Pp][Mm](?![\p{L}]))");
    return pattern;
}

const QRegularExpression &bpmLabel()
{
    static const QRegularExpression pattern
        = compiled(R"((?:^|[^\p{L}])[Bb][Pp][Mm]\s*[:=]?\s*()" + bpmNumber + R"()(?![\d]))");
    return pattern;
}

const QRegularExpression &camelotPrefix()
{
    // The tempo needs a dash or underscore after it: "8A - 126 - Artist" gives 8A and 126, but "8A
    // - 99 Problems" gives only 8A.
    static const QRegularExpression pattern = compiled(R"(^\s*()" + camelotKey + R"()\s*[-–—_]\s*(?:()" + bpmNumber
                                                       + R"()\s*[-–—_]\s*)?\S)");
    return pattern;
}

const QRegularExpression &camelotBracket()
{
    static const QRegularExpression pattern = compiled(R"([\[(]()" + camelotKey + R"()(?:\s*)" + separators + R"(\s*()"
                                                       + bpmNumber + R"())?[\])])");
    return pattern;
}

const QRegularExpression &camelotSuffix()
{
    static const QRegularExpression pattern = compiled(R"(\s[-–—_]\s*()" + camelotKey + R"()\s*$)");
    return pattern;
}

std::optional<Captures> captures(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Captures{group(match, 1), group(match, 2)};
}

std::optional<double> bpmValue(const QString &text)
{
    // Only plain ASCII digits with one decimal point make a number, whatever the locale.
    QByteArray ascii;
    ascii.reserve(text.size());
    bool point = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'.') {
            // Refuses a second point and a leading one, so "1,234.5" and ".5" give none.
            if (point || ascii.isEmpty())
                return std::nullopt;
            point = true;
            ascii.append('.');
        } else if (u >= u'0' && u <= u'9') {
            ascii.append(char(u));
        } else {
            // In the patterns \d also matches digits of other scripts; those end up here and give
            // no tempo.
            return std::nullopt;
        }
    }
    if (ascii.isEmpty() || ascii.endsWith('.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (error != std::errc() || end != ascii.constData() + ascii.size())
        return std::nullopt;
    if (value < 40 || value > 250)
        return std::nullopt;
    return value;
}

Found scanComment(const QString &text)
{
    Found found;
    std::optional<QString> pairedBPM;
    // Pairs come first, since leadingKey would also match "8A - 128" and lose the tempo.
    // bpmThenKey has its groups the other way round.
    if (const auto c = captures(keyThenBPM(), text)) {
        found.key = c->first;
        pairedBPM = c->second;
    } else if (const auto c = captures(bpmThenKey(), text)) {
        found.key = c->second;
        pairedBPM = c->first;
    } else if (const auto c = captures(leadingKey(), text)) {
        found.key = c->first;
    } else if (const auto c = captures(keyLabel(), text)) {
        found.key = c->first;
    }
    if (pairedBPM)
        found.bpm = bpmValue(*pairedBPM);
    // Also reached when the paired number is out of range: "8A - 300" keeps its key, and a tempo
    // is then sought next to the word BPM.
    if (!found.bpm)
        found.bpm = looseBPM(text);
    // A key that does not parse is dropped without trying the later patterns.
    if (found.key && !CamelotKey::parse(*found.key))
        found.key.reset();
    return found;
}

Found scanName(const QString &text)
{
    Found found;
    std::optional<Captures> c = captures(camelotPrefix(), text);
    if (!c)
        c = captures(camelotBracket(), text);
    // A prefix or bracket without a usable tempo still lets looseBPM look: "Title [4B] 128 BPM"
    // gives 4B and 128. The key is not parsed as in scanComment, because camelotKey matches
    // nothing but 1 to 12 with A or B.
    if (c) {
        found.key = c->first;
        if (c->second)
            found.bpm = bpmValue(*c->second);
        if (found.bpm)
            return found;
    } else if (const auto suffix = captures(camelotSuffix(), text)) {
        found.key = suffix->first;
    }
    found.bpm = looseBPM(text);
    return found;
}

void fill(TrackTags &tags, const std::vector<QString> &comments, const std::optional<QString> &title,
          const QString &fileName)
{
    // Whatever the tags hold on entry counts as a tag value, so a second call on the same tags
    // would relabel what the first one found.
    tags.keySource = tags.key ? std::optional(MusicInfoSource::tag) : std::nullopt;
    tags.bpmSource = tags.bpm ? std::optional(MusicInfoSource::tag) : std::nullopt;

    const auto take = [&tags](const Found &found, MusicInfoSource source) {
        if (!tags.key && found.key) {
            tags.key = found.key;
            tags.keySource = source;
        }
        if (!tags.bpm && found.bpm) {
            tags.bpm = found.bpm;
            tags.bpmSource = source;
        }
    };
    for (const QString &comment : comments) {
        if (tags.key && tags.bpm)
            return;
        take(scanComment(comment), MusicInfoSource::comment);
    }
    if (tags.key && tags.bpm)
        return;
    if (title)
        take(scanName(*title), MusicInfoSource::title);
    take(scanName(fileName), MusicInfoSource::fileName);
}

} // namespace moravel::MusicHints
