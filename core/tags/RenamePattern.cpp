#include "core/tags/RenamePattern.h"

#include "core/base/FileName.h"
#include "core/music/CamelotKey.h"
#include "core/tags/TagReader.h"
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

constexpr qsizetype longestNameBytes = 200;
// What file systems take for a whole name.
constexpr qsizetype longestFileNameBytes = 255;

// White space as names know it: tab, line feed, form feed, carriage return and every
// separator (spaces, line and paragraph separators).
bool isWhiteSpace(char32_t c)
{
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r')
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Calls `visit` with every code point of the text; an unpaired surrogate, which no file
// name can hold, is passed over.
template<typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else if (!c.isSurrogate()) {
            visit(char32_t(c.unicode()));
        }
    }
}

// An optional sign and ASCII digits only, within the 64-bit range.
std::optional<qlonglong> wholeNumber(QStringView text)
{
    qsizetype digitsFrom = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        digitsFrom = 1;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString trackNumberName(const QString &value)
{
    const QStringList parts = value.split(u'/', Qt::SkipEmptyParts);
    const QString first = parts.isEmpty() ? value : parts.first();
    if (const auto number = wholeNumber(first))
        return QString::asprintf("%02lld", *number);
    return first;
}

QString bpmName(const QString &value)
{
    QString text = value;
    text.replace(u',', u'.');
    // A number and nothing else: white space around it makes it no number.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return value;
    bool ok = false;
    const double bpm = text.toDouble(&ok);
    // A value beyond the range of whole numbers has no whole-number form; it stays as written.
    if (!ok || !(bpm > 0) || !(bpm < 9.2e18))
        return value;
    return QString::number(std::llround(bpm));
}

// Whole characters (as the reader sees them) cut off the end until the UTF-8 form of the text
// is at most `limit` bytes long.
QString cutToBytes(QString name, qsizetype limit)
{
    qsizetype bytes = name.toUtf8().size();
    if (bytes <= limit)
        return name;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    characters.toEnd();
    qsizetype cut = name.size();
    while (bytes > limit) {
        const qsizetype previous = characters.toPreviousBoundary();
        if (previous < 0)
            break;
        bytes -= QStringView(name).sliced(previous, cut - previous).toUtf8().size();
        cut = previous;
    }
    name.truncate(cut);
    return name;
}

// An extension a file name can end in: no separator, NUL or other control character.
bool isFitExtension(const QString &extension)
{
    return std::none_of(extension.begin(), extension.end(), [](QChar c) {
        return c == u'/' || c.category() == QChar::Other_Control;
    });
}

} // namespace

RenamePattern RenamePattern::defaultPattern()
{
    return {QStringLiteral("{artist} - {title}")};
}

const std::vector<RenamePattern::Token> &RenamePattern::tokens()
{
    static const std::vector<Token> list = {
        {QStringLiteral("{artist}"), TagField::artist},
        {QStringLiteral("{title}"), TagField::title},
        {QStringLiteral("{album}"), TagField::album},
        {QStringLiteral("{albumartist}"), TagField::albumArtist},
        {QStringLiteral("{year}"), TagField::year},
        {QStringLiteral("{track}"), TagField::trackNumber},
        {QStringLiteral("{bpm}"), TagField::bpm},
        {QStringLiteral("{key}"), TagField::key},
        {QStringLiteral("{genre}"), TagField::genre},
    };
    return list;
}

std::vector<TagField> RenamePattern::usedFields() const
{
    std::vector<TagField> fields;
    for (const Token &token : tokens())
        if (text.contains(token.text))
            fields.push_back(token.field);
    return fields;
}

std::optional<QString> RenamePattern::fileName(const EditableTags &tags, const QString &extension) const
{
    // One pass finds the tokens and replaces them; a pattern in which it finds none uses no
    // field (a replacement can only bring a token in once one was found).
    QString name = text;
    bool usesAField = false;
    for (const Token &token : tokens()) {
        if (!name.contains(token.text))
            continue;
        usesAField = true;
        const auto value = tags.value(token.field);
        if (!value)
            return std::nullopt;
        const QString replacement = tokenValue(token.field, *value);
        if (replacement.isEmpty())
            return std::nullopt;
        name.replace(token.text, replacement);
    }
    if (!usesAField || !isFitExtension(extension))
        return std::nullopt;
    name = cleanName(name);
    // The whole name, extension and all, within what file systems take.
    if (!extension.isEmpty())
        name = cutToBytes(std::move(name), longestFileNameBytes - 1 - extension.toUtf8().size());
    if (name.isEmpty())
        return std::nullopt;
    if (!extension.isEmpty())
        name += u'.' + extension;
    return name;
}

QString RenamePattern::tokenValue(TagField field, const QString &value)
{
    switch (field) {
    case TagField::year:
        return TagReader::year(value).value_or(value);
    case TagField::trackNumber:
        return trackNumberName(value);
    case TagField::bpm:
        return bpmName(value);
    case TagField::key:
        if (const auto key = CamelotKey::parse(value))
            return key->description();
        return value;
    default:
        return value;
    }
}

QString RenamePattern::cleanName(QStringView text)
{
    // White space runs as one space; characters that file systems or file managers cannot
    // take dropped or replaced. A space is never added after a space, so dropped characters
    // between two runs do not leave two spaces either.
    QString name;
    name.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        if (isWhiteSpace(c)) {
            if (!name.endsWith(u' '))
                name.append(u' ');
            return;
        }
        switch (c) {
        case '"': case '*': case '<': case '>': case '?': case '|':
            return;
        case '/': case ':': case '\\':
            name.append(u'-');
            return;
        default:
            break;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return;
        name.append(QChar::fromUcs4(c));
    });

    const auto spaceOrDot = [](QChar c) { return c == u' ' || c == u'.'; };
    qsizetype end = name.size();
    while (end > 0 && spaceOrDot(name[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < end && spaceOrDot(name[start]))
        ++start;
    name = name.sliced(start, end - start);

    return cutToBytes(std::move(name), longestNameBytes);
}

std::optional<QString> RenamePattern::newFileName(const QUrl &url, const EditableTags &tags) const
{
    const QString path = FileName::pathOf(url);
    const FileName::NameParts parts = FileName::nameParts(path);
    return newFileName(parts.name, parts.extension.toString(), tags);
}

std::optional<QString> RenamePattern::newFileName(QStringView currentName, const QString &extension,
                                                  const EditableTags &tags) const
{
    std::optional<QString> name = fileName(tags, extension);
    if (!name)
        return std::nullopt;
    // Mostly the names differ outright; only equal-looking ones need the normal forms.
    if (name->size() == currentName.size() && *name == currentName)
        return std::nullopt;
    if (name->normalized(QString::NormalizationForm_C) == currentName.toString().normalized(QString::NormalizationForm_C))
        return std::nullopt;
    return name;
}

} // namespace moravel
