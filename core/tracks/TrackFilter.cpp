#include "core/tracks/TrackFilter.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"
#include "core/base/TextFolding.h"
#include "core/tracks/TrackParts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace moravel::TrackFilter {

namespace {

// The words of a filter text, folded.
std::vector<std::u16string> wordsOf(QStringView text)
{
    std::vector<std::u16string> words;
    const QString folded = TextFolding::folded(text);
    qsizetype start = -1;
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded[i].isSpace();
        if (space && start >= 0) {
            words.emplace_back(reinterpret_cast<const char16_t *>(folded.constData()) + start, size_t(i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

bool onlyOf(std::u16string_view word, std::u16string_view allowed)
{
    return std::all_of(word.begin(), word.end(),
                       [allowed](char16_t c) { return allowed.find(c) != std::u16string_view::npos; });
}

// Words that may be found as a track's tempo rather than in its texts.
bool mayBeTempo(std::u16string_view word)
{
    return onlyOf(word, u"0123456789-");
}

class Matcher {
public:
    explicit Matcher(QStringView text)
        : m_words(wordsOf(text))
    {
        m_found.resize(m_words.size());
        for (const std::u16string &word : m_words) {
            m_mayBeKey.push_back(onlyOf(word, u"0123456789ab"));
            m_mayBeTempo.push_back(mayBeTempo(word));
            // A word with other characters can never be found in a plain ASCII text.
            m_asciiWords.push_back(std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; }));
        }
    }

    bool matches(const Track &track)
    {
        if (m_words.empty())
            return true;
        std::fill(m_found.begin(), m_found.end(), false);
        m_missing = m_words.size();

        if (look(track.artist) || look(track.title) || look(track.album) || look(track.genre) || look(track.year)
            || look(track.key) || look(track.comment))
            return true;
        const QString path = FileName::pathOf(track.url);
        const FileName::NameParts name = FileName::nameParts(path);
        if (look(name.extension) || look(name.stem))
            return true;
        // The Camelot form ("8A") can only hold words made of digits, a and b; working it
        // out is skipped when no word left could be in it.
        if ((track.key || track.measured) && anyMissing(m_mayBeKey) && look(track.keyText()))
            return true;

        // Words no text holds may still be the tempo: 128 finds a track at 127.6 BPM.
        if (!anyMissing(m_mayBeTempo))
            return false;
        const auto tempo = finiteValue(track.effectiveBPM());
        if (!tempo)
            return false;
        const double rounded = std::round(*tempo) + 0.0;
        const QString tempoWord = std::fabs(rounded) < 1e15 ? QString::number(qint64(rounded))
                                                            : QString::asprintf("%.0f", rounded);
        const std::u16string_view tempoUnits(reinterpret_cast<const char16_t *>(tempoWord.constData()),
                                             size_t(tempoWord.size()));
        for (size_t i = 0; i < m_words.size(); ++i)
            if (!m_found[i] && m_words[i] != tempoUnits)
                return false;
        return true;
    }

private:
    // Marks the words this text holds; true once every word has been found. Words hold no
    // white space, so looking in each text alone finds what the texts joined with spaces would.
    bool look(const std::optional<QString> &text) { return text ? look(QStringView(*text)) : false; }
    bool look(QStringView text)
    {
        if (text.isEmpty())
            return false;
        const char16_t *units = text.utf16();
        const size_t n = size_t(text.size());
        const bool ascii = std::all_of(units, units + n, [](char16_t c) { return c < 0x80; });
        std::u16string_view haystack;
        if (ascii) {
            // Plain ASCII folds to its lower case: search it as it is, ignoring case.
            haystack = std::u16string_view(units, n);
        } else {
            m_buffer.clear(); // keeps its room for the next text
            TextFolding::appendFolded(m_buffer, text);
            haystack = m_buffer;
        }
        for (size_t i = 0; i < m_words.size(); ++i) {
            if (m_found[i])
                continue;
            const bool found = ascii ? m_asciiWords[i] && containsIgnoringAsciiCase(haystack, m_words[i])
                                     : haystack.find(m_words[i]) != std::u16string_view::npos;
            if (found) {
                m_found[i] = true;
                if (--m_missing == 0)
                    return true;
            }
        }
        return false;
    }

    // Whether `text` holds `word` (lower-case ASCII) when its capitals count as small letters.
    static bool containsIgnoringAsciiCase(std::u16string_view text, std::u16string_view word)
    {
        if (word.size() > text.size())
            return false;
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        const size_t last = text.size() - word.size();
        for (size_t i = 0; i <= last; ++i) {
            if (lower(text[i]) != word[0])
                continue;
            size_t j = 1;
            while (j < word.size() && lower(text[i + j]) == word[j])
                ++j;
            if (j == word.size())
                return true;
        }
        return false;
    }

    // Whether a word not found yet is one of those marked.
    bool anyMissing(const std::vector<bool> &marked) const
    {
        for (size_t i = 0; i < m_words.size(); ++i)
            if (!m_found[i] && marked[i])
                return true;
        return false;
    }

    std::vector<std::u16string> m_words;
    std::vector<bool> m_asciiWords;
    std::vector<bool> m_mayBeKey;
    std::vector<bool> m_mayBeTempo;
    std::vector<bool> m_found;
    size_t m_missing = 0;
    std::u16string m_buffer;
};

} // namespace

TrackIndices matching(const std::vector<Track> &tracks, QStringView text, const TrackIndices *among)
{
    if (Text::isBlank(text))
        return among ? *among : allTrackIndices(tracks.size());
    const size_t count = among ? among->size() : tracks.size();
    // Each part of a long list on its own thread, with its own matcher. A track that does not
    // match has all its texts read, its file name among them, which takes about a microsecond:
    // a thousand of them are worth a thread.
    const size_t parts = TrackParts::partsFor(count, 1024);
    std::vector<TrackIndices> keptByPart(parts);
    TrackParts::run(count, parts, [&](size_t part, size_t begin, size_t end) {
        Matcher matcher(text);
        // Gathered apart and handed over at the end: the parts' lists lie side by side, and
        // growing them in place had the threads fight over their cache lines.
        TrackIndices kept;
        for (size_t i = begin; i < end; ++i) {
            const TrackIndex position = among ? (*among)[i] : TrackIndex(i);
            if (matcher.matches(tracks[position]))
                kept.push_back(position);
        }
        keptByPart[part] = std::move(kept);
    });
    if (parts == 1)
        return std::move(keptByPart.front());
    TrackIndices kept;
    for (const TrackIndices &some : keptByPart)
        kept.insert(kept.end(), some.begin(), some.end());
    return kept;
}

bool narrows(QStringView text, QStringView broader)
{
    // Each word of the broader text lies inside a word of this one, so a text that holds this
    // one's word holds it too. A word found as the tempo is found whole: only the same word
    // is sure to be found there as well.
    const std::vector<std::u16string> words = wordsOf(text);
    for (const std::u16string &wide : wordsOf(broader)) {
        const bool within = std::any_of(words.begin(), words.end(), [&](const std::u16string &word) {
            return word == wide || (!mayBeTempo(word) && word.find(wide) != std::u16string::npos);
        });
        if (!within)
            return false;
    }
    return true;
}

TrackIndices Narrowing::matching(const std::vector<Track> &tracks, QStringView text)
{
    if (Text::isBlank(text)) {
        m_steps.clear();
        return allTrackIndices(tracks.size());
    }
    // Back to a text typed before (a letter taken back): its result as it was.
    for (size_t i = m_steps.size(); i-- > 0;) {
        if (m_steps[i].first == text) {
            m_steps.resize(i + 1);
            return m_steps[i].second;
        }
    }
    // Typed on: the tracks the last text this one narrows kept are the only ones it can keep.
    while (!m_steps.empty() && !narrows(text, m_steps.back().first))
        m_steps.pop_back();
    TrackIndices kept = m_steps.empty() ? TrackFilter::matching(tracks, text)
                                        : TrackFilter::matching(tracks, text, &m_steps.back().second);
    if (m_steps.size() == maxSteps)
        m_steps.erase(m_steps.begin());
    m_steps.emplace_back(text.toString(), kept);
    return kept;
}

void Narrowing::forget()
{
    m_steps.clear();
}

std::vector<Track> apply(const std::vector<Track> &tracks, QStringView text)
{
    if (Text::isBlank(text))
        return tracks;
    return tracksAt(tracks, matching(tracks, text));
}

bool matches(const Track &track, QStringView text)
{
    return Matcher(text).matches(track);
}

} // namespace moravel::TrackFilter
